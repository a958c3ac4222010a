// browser.cpp: the web tests' side of browser.mjs.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "browser.h"

#include <X11/extensions/XTest.h>

// Runs node as a child process that talks over two pipes: `in` carries command lines to its
// standard input, `out` brings its answers back. For webkit an X server is started before the
// fork, so that its name is there for the child's DISPLAY.
BrowserRun::BrowserRun(const std::string &browser, long fake_time)
{
   int in[2], out[2];
   if (pipe(in) != 0 || pipe(out) != 0)
      throw std::runtime_error("no pipe for the browser");
   grab_path = temp_dir() + "/grab.rgb";
   if (browser.rfind("webkit", 0) == 0)
      x = std::make_unique<XServer>(24, "1024x768");
   pid = fork();
   if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // If the child kept this writing end, its own input would never reach end of file.
      close(in[1]);
      close(out[0]);
      // Set after the fork, so the test process keeps its own environment.
      setenv("FAKE_TIME", std::to_string(fake_time).c_str(), 1);
      if (x)
         setenv("DISPLAY", x->name.c_str(), 1);
      execl(NODE_PATH, "node", BROWSER_SCRIPT, WEB_DIR, SITE_DIR, browser.c_str(),
            static_cast<char *>(nullptr));
      // Reached only when execl fails; _exit skips the exit handlers and the stdio buffers copied
      // from the parent.
      _exit(127);
   }
   close(in[0]);
   // With this end still open here, fgets in command() would wait forever on a dead child instead
   // of seeing end of file.
   close(out[1]);
   to = fdopen(in[1], "w");
   from = fdopen(out[0], "r");
}

BrowserRun::~BrowserRun()
{
   if (to) {
      fputs("quit\n", to);
      fclose(to);
   }
   // browser.mjs ends once its browser has closed; one that hangs is killed
   constexpr auto CLOSE_TIME = std::chrono::seconds(10);
   const auto until = std::chrono::steady_clock::now() + CLOSE_TIME;
   int status;
   while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
      usleep(100000);
   if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
   }
   if (from)
      fclose(from);
}

namespace {

int x_button(const std::string &name)
{
   return name == "left" ? 1 : name == "middle" ? 2 : 3;
}

}  // namespace

// burst_through_x: a burst's steps through X, each sent before the one
// before it has arrived, in order (keys go to the window under the
// pointer, as X gives them where no window manager moves the focus).
void BrowserRun::burst_through_x(const std::string &steps)
{
   struct Step {
      std::string verb, a;
      int sx = 0, sy = 0;
   };
   // puppeteer's names of the keys the tests tap, as X names them
   auto keysym = [](const std::string &name) {
      return name == "Enter" ? "Return" : name == "Shift" ? "Shift_L" : name.c_str();
   };
   std::vector<Step> list;
   std::istringstream words(steps);
   std::string text;
   while (std::getline(words, text, ',')) {
      std::istringstream step_words(text);
      Step step;
      std::string b;
      step_words >> step.verb >> step.a >> b;
      if (step.verb == "move") {
         std::istringstream point(command("point " + step.a + " " + b));
         point >> step.sx >> step.sy;
      }
      list.push_back(step);
   }
   for (const Step &step : list) {
      bool down = step.verb == "down" || step.verb == "keydown";
      if (step.verb == "move")
         XTestFakeMotionEvent(x->display, 0, step.sx, step.sy, CurrentTime);
      else if (step.verb == "down" || step.verb == "up")
         XTestFakeButtonEvent(x->display, x_button(step.a), down, CurrentTime);
      else
         XTestFakeKeyEvent(x->display, XKeysymToKeycode(x->display, XStringToKeysym(keysym(step.a))),
                           down, CurrentTime);
   }
   XSync(x->display, False);
}

// mouse_through_x: the mouse commands given through X, where browser.mjs
// cannot give them; false for any other command.
bool BrowserRun::mouse_through_x(const std::string &line)
{
   std::istringstream words(line);
   std::string name, a, b, button, ms;
   words >> name >> a >> b >> button >> ms;
   if (name == "burst") {
      burst_through_x(line.substr(name.size()));
      return true;
   }
   if (name == "move" || name == "click") {
      std::istringstream point(command("point " + a + " " + b));
      int sx = 0, sy = 0;
      point >> sx >> sy;
      move_pointer(x->display, sx, sy);
   }
   if (name == "press" || name == "release")
      set_button(x->display, x_button(a), name == "press");
   else if (name == "click")
      hold_button(x->display, x_button(button), std::stoi(ms));
   else if (name != "move")
      return false;
   return true;
}

std::string BrowserRun::command(const std::string &line)
{
   if (x && mouse_through_x(line))
      return "";
   fprintf(to, "%s\n", line.c_str());
   fflush(to);
   char answer[4096];
   if (!fgets(answer, sizeof answer, from)) {
      ADD_FAILURE() << "the browser ended at: " << line;
      return "";
   }
   std::string text(answer);
   while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
      text.pop_back();
   if (text.rfind("ok", 0) != 0) {
      ADD_FAILURE() << line << ": " << text;
      return "";
   }
   // "ok 12 34" gives "12 34"; a bare "ok" gives an empty string.
   return text.size() > 3 ? text.substr(3) : "";
}

Grab BrowserRun::grab()
{
   Grab g;
   // No shifted byte can be -1, so an unread grab matches no real colour.
   g.fields.assign(400 * 400, Rgb8{-1, -1, -1});
   command("grab " + grab_path);
   std::ifstream in(grab_path, std::ios::binary);
   std::vector<unsigned char> rgb(400 * 400 * 3);
   if (!in.read(reinterpret_cast<char *>(rgb.data()), rgb.size()))
      return g;
   // The page widens the game's 5, 6 and 5 bit fields to 8 bits keeping
   // them as the top bits.
   for (size_t i = 0; i < g.fields.size(); i++)
      g.fields[i] = {rgb[3 * i] >> 3, rgb[3 * i + 1] >> 2, rgb[3 * i + 2] >> 3};
   return g;
}
