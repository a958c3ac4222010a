// xsession.cpp: Xvfb, the game process, XTest input and XGetImage reads.

#include "xsession.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char **environ;

static void sleep_ms(int ms)
{
   std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The tests look at other clients' windows, and a window can go between
// listing it and reading it (a game killed, a cover taken down): Xlib's
// own handler would end the test there. Such a read simply fails; any
// other error still ends the test.
static XErrorHandler xlib_handler;

static int tolerate_gone_windows(Display *d, XErrorEvent *e)
{
   if (e->error_code == BadWindow)
      return 0;
   return xlib_handler(d, e);
}

std::string temp_dir()
{
   static std::vector<std::string> made;
   if (made.empty())
      atexit([] {
         for (const std::string &dir : made)
            std::filesystem::remove_all(dir);
      });
   char pattern[] = "/tmp/quarryfuse-e2e-XXXXXX";
   if (!mkdtemp(pattern))
      throw std::runtime_error("mkdtemp failed");
   made.push_back(pattern);
   return pattern;
}

XServer::XServer(int depth, const std::string &size, const std::vector<std::string> &options)
{
   std::string screen = size + "x" + std::to_string(depth);
   int fds[2];
   if (pipe(fds) != 0)
      throw std::runtime_error("pipe failed");
   pid = fork();
   if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that was killed
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(fds[1]),
                                        "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
      words.insert(words.end(), options.begin(), options.end());
      std::vector<char *> argv;
      for (std::string &word : words)
         argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(XVFB_PATH, argv.data());
      _exit(127);
   }
   close(fds[1]);
   std::string number;
   char c;
   while (read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
   close(fds[0]);
   if (number.empty())
      throw std::runtime_error("Xvfb did not start");
   name = ":" + number;
   if (!xlib_handler)
      xlib_handler = XSetErrorHandler(tolerate_gone_windows);
   display = XOpenDisplay(name.c_str());
   if (!display)
      throw std::runtime_error("cannot open " + name);
}

XServer::~XServer()
{
   if (display)
      XCloseDisplay(display);
   if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
   }
}

std::string config_dir(const std::string &gfx_card)
{
   std::string dir = temp_dir();
   std::ofstream(dir + "/allegro.cfg") << "[graphics]\ngfx_card = " << gfx_card << "\n";
   return dir;
}

std::vector<std::string> fixed_clock(long start_time)
{
   time_t t = start_time;
   char faketime[64];
   strftime(faketime, sizeof faketime, "FAKETIME=@%Y-%m-%d %H:%M:%S", gmtime(&t));
   return {std::string("LD_PRELOAD=") + FAKETIME_LIB, faketime, "TZ=UTC"};
}

std::vector<std::string> game_env(const XServer &x, const std::string &gfx_card,
                                  long start_time)
{
   std::vector<std::string> env = fixed_clock(start_time);
   env.insert(env.begin(), {"DISPLAY=" + x.name, "ALLEGRO=" + config_dir(gfx_card)});
   return env;
}

void become(const Account &account)
{
   if (account.uid == geteuid() && account.gid == getegid())
      return;
   if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)
      _exit(126);
}

GameRun::GameRun(const std::vector<std::string> &env, const std::vector<std::string> &wrapper,
                 const std::string &program, const Account *account)
{
   std::vector<std::string> command = wrapper;
   command.push_back(program);
   std::vector<std::string> vars;
   for (char **e = environ; *e; e++) {
      std::string var = *e;
      bool replaced = false;
      for (const std::string &change : env) {
         std::string name = change.substr(0, change.find('='));
         replaced |= var.compare(0, name.size() + 1, name + "=") == 0;
      }
      if (!replaced)
         vars.push_back(var);
   }
   for (const std::string &change : env)
      if (change.find('=') != std::string::npos)
         vars.push_back(change);
   stderr_path = temp_dir() + "/stderr";
   std::vector<char *> envp, argv;
   for (std::string &v : vars)
      envp.push_back(v.data());
   envp.push_back(nullptr);
   for (std::string &word : command)
      argv.push_back(word.data());
   argv.push_back(nullptr);
   pid = fork();
   if (pid == 0) {
      int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      if (account)
         become(*account);
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // after become: a change of user clears it
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
   }
}

GameRun::~GameRun()
{
   if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
   }
}

// ended: notes the exit status that waitpid reported.
static void ended(GameRun &run, int status)
{
   run.pid = -1;
   run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int GameRun::wait_status(int timeout_ms)
{
   for (int waited = 0; pid > 0 && waited <= timeout_ms; waited += 10) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid)
         ended(*this, status);
      else
         sleep_ms(10);
   }
   return exit_status;
}

bool GameRun::stop()
{
   if (pid <= 0 || kill(pid, SIGSTOP) != 0)
      return false;
   int status;
   if (waitpid(pid, &status, WUNTRACED) != pid)
      return false;
   if (WIFSTOPPED(status))
      return true;
   ended(*this, status);
   return false;
}

void GameRun::resume()
{
   if (pid > 0)
      kill(pid, SIGCONT);
}

std::string GameRun::error_output() const
{
   std::ifstream in(stderr_path);
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

void move_pointer(Display *d, int x, int y)
{
   XTestFakeMotionEvent(d, 0, x, y, CurrentTime);
   XSync(d, False);
   sleep_ms(30);
}

// A mouse reports a long move as many small steps, and so does this.
void move_pointer_by(Display *d, int dx, int dy)
{
   constexpr int STEP = 8;  // pixels
   while (dx != 0 || dy != 0) {
      int sx = std::clamp(dx, -STEP, STEP), sy = std::clamp(dy, -STEP, STEP);
      XTestFakeRelativeMotionEvent(d, sx, sy, CurrentTime);
      XSync(d, False);
      sleep_ms(10);
      dx -= sx;
      dy -= sy;
   }
   sleep_ms(30);
}

void wait_out_start_up_pointer()
{
   // For about a quarter of a second after it places its pointer at
   // start-up, the library moves it by relative steps, now and then
   // re-centring the X pointer and dropping the events that follow, and
   // at the end puts the X pointer where its own is; only then does its
   // pointer go wherever the X pointer goes.
   sleep_ms(400);
}

void sync_pointer(Display *d)
{
   wait_out_start_up_pointer();
   move_pointer(d, 0, 0);
   move_pointer(d, 399, 399);
}

// hold: an input event down, then up. The library reads input on a 10 ms
// tick, so shorter presses may never be seen.
static void hold(Display *d, int ms, const std::function<void(Bool)> &event)
{
   event(True);
   XSync(d, False);
   sleep_ms(ms);
   event(False);
   XSync(d, False);
   sleep_ms(30);
}

void set_button(Display *d, int button, bool down)
{
   XTestFakeButtonEvent(d, button, down, CurrentTime);
   XSync(d, False);
   sleep_ms(60);
}

void hold_button(Display *d, int button, int ms)
{
   hold(d, ms, [&](Bool down) { XTestFakeButtonEvent(d, button, down, CurrentTime); });
}

void hold_key(Display *d, const char *keysym_name, int ms)
{
   KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym_name));
   hold(d, ms, [&](Bool down) { XTestFakeKeyEvent(d, code, down, CurrentTime); });
}

void tap_button(Display *d, int button)
{
   XTestFakeButtonEvent(d, button, True, CurrentTime);
   XTestFakeButtonEvent(d, button, False, CurrentTime);
}

void tap_key(Display *d, const char *keysym_name)
{
   KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym_name));
   XTestFakeKeyEvent(d, code, True, CurrentTime);
   XTestFakeKeyEvent(d, code, False, CurrentTime);
}

Rgb8 pixel_at(Display *d, int x, int y)
{
   XImage *image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
   unsigned long p = XGetPixel(image, 0, 0);
   XDestroyImage(image);
   return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

bool near(Rgb8 seen, Rgb8 want, int tolerance)
{
   return abs(seen.r - want.r) <= tolerance && abs(seen.g - want.g) <= tolerance &&
          abs(seen.b - want.b) <= tolerance;
}

bool same(Rgb8 a, Rgb8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// grab: the 400 x 400 at x, y on a server of the given depth, each pixel as
// the colour fields its masks give.
static Grab grab(Display *d, int depth, int x0, int y0)
{
   XImage *image = XGetImage(d, DefaultRootWindow(d), x0, y0, 400, 400, AllPlanes, ZPixmap);
   if (image->depth != depth)
      throw std::runtime_error("this grab needs a " + std::to_string(depth) + "-bit server");
   auto field = [](unsigned long p, unsigned long mask) {
      return int((p & mask) >> __builtin_ctzl(mask));
   };
   Grab g;
   g.fields.resize(400 * 400);
   for (int y = 0; y < 400; y++)
      for (int x = 0; x < 400; x++) {
         unsigned long p = XGetPixel(image, x, y);
         g.fields[y * 400 + x] = {field(p, image->red_mask), field(p, image->green_mask),
                                  field(p, image->blue_mask)};
      }
   XDestroyImage(image);
   return g;
}

Grab grab_window(Display *d, int x, int y) { return grab(d, 16, x, y); }

Grab grab_window_24(Display *d, int x, int y) { return grab(d, 24, x, y); }

void save_png(const XServer &x, const std::string &path)
{
   std::string command = "import -display " + x.name +
                         " -window root -crop 400x400+0+0 +repage '" + path + "'";
   if (system(command.c_str()) != 0)
      throw std::runtime_error("cannot save " + path);
}

bool wait_for(const std::function<bool()> &condition, int timeout_ms)
{
   for (int waited = 0; waited <= timeout_ms; waited += 20) {
      if (condition())
         return true;
      sleep_ms(20);
   }
   return false;
}
