// wlsession.h: a Wayland desktop of the tests' own, a sway compositor on a
// headless output with Xwayland, and what its screen shows.
#ifndef QUARRYFUSE_WLSESSION_H
#define QUARRYFUSE_WLSESSION_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "xsession.h"

// desktop_account: the player whose desktop it is: ourselves, or under
// root the unprivileged user nobody, since sway refuses to run as root and
// its Xwayland lets in only clients of its own user.
Account desktop_account();

// A sway on one headless output of the given size, Xwayland started when
// the first X client comes, its sockets in a runtime folder of its own, run
// as the desktop's account. Stopped, with its Xwayland and anything else it
// started, when this goes away. At a scale above 1 the output has that many
// pixels for each of the layout's in each direction, as a HiDPI laptop's
// screen; width and height are the layout's.
struct Compositor {
   Compositor(int width, int height, int scale = 1);
   ~Compositor();
   // client_env: what a program started on this desktop finds set.
   std::vector<std::string> client_env() const;
   // query: sway's tree of outputs and windows through a jq filter.
   std::string query(const std::string &jq_filter) const;
   // grab: the 400 x 400 of the layout at x, y, as the compositor shows it,
   // each pixel as its 8-bit channels: at a scale, the top-left output
   // pixel of each layout pixel's block.
   Grab grab(int x, int y) const;
   // save_png: the whole output as a PNG.
   void save_png(const std::string &path) const;
   // error_output: what sway has written to its standard error so far.
   std::string error_output() const;

   std::string runtime_dir;      // XDG_RUNTIME_DIR
   std::string wayland_display;  // the socket's name in it
   std::string x_display;        // Xwayland's ":N"
   Account account;
   int scale = 1;
   pid_t pid = -1;  // sway's, and its process group's
};

#endif
