// xsession.h: a private X server, the real game in it, real input and the
// real screen, for the end-to-end tests.
#ifndef QUARRYFUSE_XSESSION_H
#define QUARRYFUSE_XSESSION_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

struct Rgb8 {
   int r, g, b;
};

// An Xvfb on a display number of its own, stopped when this goes away.
struct XServer {
   XServer();
   ~XServer();
   std::string name;  // ":N"
   Display *display = nullptr;
   pid_t pid = -1;
};

// A run of the game binary, ended by kill if it is still running at the end.
struct GameRun {
   // env: variables to set ("NAME=value") or, as "NAME", to remove.
   explicit GameRun(const std::vector<std::string> &env);
   ~GameRun();
   // wait_status: the exit status, or -1 past the timeout; a signal ending
   // the process gives 128 + the signal.
   int wait_status(int timeout_ms);
   std::string error_output() const;
   pid_t pid = -1;
   std::string stderr_path;
};

// A directory holding an allegro.cfg that names a graphics driver.
std::string config_dir(const std::string &gfx_card);

// The environment for a game in this server with a fixed clock.
std::vector<std::string> game_env(const XServer &x, const std::string &gfx_card);
constexpr long FIXED_TIME = 1767225600;  // 2026-01-01 00:00:00 UTC

void move_pointer(Display *d, int x, int y);
void hold_button(Display *d, int button, int ms = 80);
void hold_key(Display *d, const char *keysym_name, int ms = 80);
Rgb8 pixel_at(Display *d, int x, int y);
bool near(Rgb8 seen, Rgb8 want, int tolerance = 8);

// wait_for: polls until the condition holds, at most timeout_ms.
bool wait_for(const std::function<bool()> &condition, int timeout_ms = 5000);

#endif
