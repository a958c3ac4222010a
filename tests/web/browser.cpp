// browser.cpp: the web tests' side of browser.mjs.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "browser.h"

BrowserRun::BrowserRun(const std::string &browser, long fake_time)
{
   int in[2], out[2];
   if (pipe(in) != 0 || pipe(out) != 0)
      throw std::runtime_error("no pipe for the browser");
   grab_path = temp_dir() + "/grab.rgb";
   pid = fork();
   if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      setenv("FAKE_TIME", std::to_string(fake_time).c_str(), 1);
      execl(NODE_PATH, "node", BROWSER_SCRIPT, WEB_DIR, SITE_DIR, browser.c_str(),
            static_cast<char *>(nullptr));
      _exit(127);
   }
   close(in[0]);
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
   int status;
   for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; i++)
      usleep(100000);
   if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
   }
   if (from)
      fclose(from);
}

std::string BrowserRun::command(const std::string &line)
{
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
   return text.size() > 3 ? text.substr(3) : "";
}

Grab BrowserRun::grab()
{
   Grab g;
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
