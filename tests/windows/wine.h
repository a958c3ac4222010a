// wine.h: Wine prefixes of the tests' own, and the windows of Windows
// programs on the X server, for the tests of the Windows build.
#ifndef QUARRYFUSE_TEST_WINE_H
#define QUARRYFUSE_TEST_WINE_H

#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "xsession.h"

// Wine's debug output that the tests keep: its errors alone, which name
// what went wrong when a program or a prefix's boot fails (a display that
// could not be opened, a library that could not be loaded), and are shown
// with the failure.
constexpr const char *WINE_ERRORS = "-all,err+all";

// A fresh Wine prefix in a folder of the test's own: its own registry, its
// own C: drive, its own wineserver, which is stopped when this goes away.
struct WinePrefix {
   WinePrefix();
   ~WinePrefix();
   // env: the variables that run a Windows program in this prefix, shown
   // on x where given, with Wine's debug output as channels says.
   std::vector<std::string> env(const XServer *x, const std::string &channels = WINE_ERRORS) const;
   // run: a Windows program run to its end, and whatever it started after
   // it; its exit status, -1 past the timeout.
   int run(const std::vector<std::string> &command, int timeout_ms) const;
   // output: what a command run in this prefix prints, its status in *status.
   std::string output(const std::vector<std::string> &command, int *status) const;
   // stop: ends every process of this prefix, and only those, with its
   // wineserver. Wine's desktop process keeps the display it started on,
   // so each game on an X server of its own starts the prefix afresh.
   void stop() const;
   // settle: waits until every program of the prefix has ended (stopping
   // them past the timeout), so that the next program starts it afresh.
   void settle(int timeout_ms) const;
   // user_dir: the Windows user's folder (C:\users\NAME) in the prefix.
   std::string user_dir() const;
   std::string path;
};

// The environment that starts a game with its clock stopped at FIXED_TIME,
// so that it seeds its boards with exactly that.
std::vector<std::string> stopped_clock();

// find_window: a viewable top-level window with this title whose
// attributes pass the test; 0 if there is none.
Window find_window(Display *d, const std::string &title,
                   const std::function<bool(const XWindowAttributes &)> &test);

// wait_for_window: the window that find_window finds once it is shown; 0
// if none is within the timeout.
Window wait_for_window(Display *d, const std::string &title,
                       const std::function<bool(const XWindowAttributes &)> &test, int timeout_ms);

// offer_focus: offers the window the keyboard focus, as a window manager
// does to a window it has just shown.
void offer_focus(Display *d, Window w);

// focus_window: offers the window the keyboard focus and waits until it
// has it. Under Wine no click gives it.
bool focus_window(Display *d, Window w);

#endif
