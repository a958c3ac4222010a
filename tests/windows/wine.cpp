// wine.cpp: Wine prefixes and the windows of Windows programs.

#include "wine.h"

#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

// run_to_end: a command with this environment, run to its end, or until
// the timeout (-1).
static int run_to_end(const std::vector<std::string> &env,
                      const std::vector<std::string> &command, int timeout_ms)
{
   std::vector<std::string> wrapper(command.begin(), command.end() - 1);
   GameRun process(env, wrapper, command.back());
   return process.wait_status(timeout_ms);
}

WinePrefix::WinePrefix() : path(temp_dir() + "/prefix")
{
   const int timeout_ms = 120000;
   GameRun boot(env(nullptr), {WINEBOOT_PATH}, "--init");
   int status = boot.wait_status(timeout_ms);
   settle(timeout_ms);
   if (status != 0)
      throw std::runtime_error("wineboot could not make a prefix in " + path + " (status " +
                               std::to_string(status) + "): " + boot.error_output());
}

void WinePrefix::stop() const
{
   run_to_end(env(nullptr), {WINESERVER_PATH, "-k"}, 30000);
   run_to_end(env(nullptr), {WINESERVER_PATH, "-w"}, 30000);
}

WinePrefix::~WinePrefix()
{
   stop();
   fs::remove_all(path);
}

std::vector<std::string> WinePrefix::env(const XServer *x, const std::string &channels) const
{
   return {
      "WINEPREFIX=" + path,
      "WINEDEBUG=" + channels,
      // No offers to download Wine's Mono and Gecko into a fresh prefix.
      "WINEDLLOVERRIDES=mscoree,mshtml=",
      x ? "DISPLAY=" + x->name : "DISPLAY",
   };
}

int WinePrefix::run(const std::vector<std::string> &command, int timeout_ms) const
{
   int status = run_to_end(env(nullptr), command, timeout_ms);
   settle(timeout_ms);
   return status;
}

void WinePrefix::settle(int timeout_ms) const
{
   // The wineserver ends once the last program of the prefix has: also
   // one that the command left running, as an uninstaller runs on from a
   // copy of itself.
   if (run_to_end(env(nullptr), {WINESERVER_PATH, "-w"}, timeout_ms) != 0)
      stop();
}

// quoted: the word between single quotes for the shell.
static std::string quoted(const std::string &word)
{
   std::string q = "'";
   for (char c : word)
      q += c == '\'' ? std::string("'\\''") : std::string(1, c);
   return q + "'";
}

std::string WinePrefix::output(const std::vector<std::string> &command, int *status) const
{
   std::string line = "env", assignments;  // env takes its options first
   for (const std::string &var : env(nullptr)) {
      if (var.find('=') == std::string::npos)
         line += " -u " + quoted(var);
      else
         assignments += " " + quoted(var);
   }
   line += assignments;
   for (const std::string &word : command)
      line += " " + quoted(word);
   FILE *pipe = popen((line + " 2> /dev/null").c_str(), "r");
   std::string out;
   char chunk[4096];
   size_t n;
   while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
      out.append(chunk, n);
   int s = pclose(pipe);
   settle(30000);
   *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
   return out;
}

std::string WinePrefix::user_dir() const
{
   for (const auto &entry : fs::directory_iterator(path + "/drive_c/users"))
      if (entry.path().filename() != "Public")
         return entry.path();
   throw std::runtime_error("no user folder in " + path);
}

std::vector<std::string> stopped_clock()
{
   // Under Wine the game takes seconds to start, so a running clock would
   // leave several seconds it may have been seeded with; a stopped one
   // leaves one. Wine's own waits run on the monotonic clock, which stays
   // real, and so do file times, or Wine would think its prefix outdated.
   time_t t = FIXED_TIME;
   char faketime[64];
   strftime(faketime, sizeof faketime, "FAKETIME=%Y-%m-%d %H:%M:%S", gmtime(&t));
   return {std::string("LD_PRELOAD=") + FAKETIME_LIB, faketime, "TZ=UTC",
           "FAKETIME_DONT_FAKE_MONOTONIC=1", "NO_FAKE_STAT=1"};
}

// ignore_error: a window of Wine's may go between the listing of the
// windows and the look at one of them; the look then fails, and that is
// all: Xlib's own handler would end the test.
static int ignore_error(Display *, XErrorEvent *) { return 0; }

Window find_window(Display *d, const std::string &title,
                   const std::function<bool(const XWindowAttributes &)> &test)
{
   XSync(d, False);
   XErrorHandler before = XSetErrorHandler(ignore_error);
   Window root, parent, *children = nullptr, found = 0;
   unsigned count = 0;
   XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
   for (unsigned i = 0; i < count && !found; i++) {
      XWindowAttributes a;
      char *name = nullptr;
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
          XFetchName(d, children[i], &name) && name && title == name &&
          test(a))
         found = children[i];
      if (name)
         XFree(name);
   }
   if (children)
      XFree(children);
   XSync(d, False);
   XSetErrorHandler(before);
   return found;
}

Window wait_for_window(Display *d, const std::string &title,
                       const std::function<bool(const XWindowAttributes &)> &test, int timeout_ms)
{
   Window w = 0;
   wait_for([&] { return (w = find_window(d, title, test)) != 0; }, timeout_ms);
   return w;
}

// server_time: the X server's clock now, as a window manager stamps its
// messages: from the event that a change to a property of ours brings.
static Time server_time(Display *d)
{
   Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
   XSelectInput(d, w, PropertyChangeMask);
   Atom stamp = XInternAtom(d, "QUARRYFUSE_TIME", False);
   XChangeProperty(d, w, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
   XEvent e;
   XWindowEvent(d, w, PropertyChangeMask, &e);
   XDestroyWindow(d, w);
   return e.xproperty.time;
}

void offer_focus(Display *d, Window w)
{
   // Wine lets a window take the keyboard focus itself when a window
   // manager offers it.
   XEvent offer = {};
   offer.xclient.type = ClientMessage;
   offer.xclient.window = w;
   offer.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
   offer.xclient.format = 32;
   offer.xclient.data.l[0] = XInternAtom(d, "WM_TAKE_FOCUS", False);
   offer.xclient.data.l[1] = server_time(d);
   XSendEvent(d, w, False, NoEventMask, &offer);
   XSync(d, False);
}

bool focus_window(Display *d, Window w)
{
   offer_focus(d, w);
   return wait_for([&] {
      Window focus;
      int revert;
      XGetInputFocus(d, &focus, &revert);
      return focus == w;
   });
}
