// scale.cpp: what a player on a desktop at 200 % waits for, beside one at
// 100 %: the game's window at twice the board's size, each pixel a 2 x 2
// block, against the same game at its own size, on one 16-bit Xvfb whose
// resources say 192 dpi. Click to picture and start to the first picture,
// the two sizes in turns so that a slow spell of the machine hits both.
// Usage: scale_bench [clicks] [starts]

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "timing.h"
#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int BOARD = 400;
constexpr int DESKTOP_SCALE = 2;  // what Xft.dpi 192 gives
constexpr int ROUNDS = 4;         // games at each size, in turns
constexpr int PHASES_US = 10000;  // the library's input tick, which a hand's click meets anywhere

using Figures = ScaleFigures;

// A desktop at 200 %: the root window's resources as its session loads them.
void set_desktop_dpi(Display *d)
{
   const char text[] = "Xft.dpi:\t192\n";
   XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                   reinterpret_cast<const unsigned char *>(text), int(sizeof text - 1));
   XSync(d, False);
}

// The game's window at the desktop's scale, or at 1 as the player names it.
std::vector<std::string> env_at(const XServer &x, int scale)
{
   std::string dir = temp_dir();
   std::ofstream(dir + "/allegro.cfg")
      << "[graphics]\ngfx_card = XWIN\n" << (scale == 1 ? "scale = 1\n" : "");
   std::vector<std::string> env = fixed_clock();
   env.insert(env.begin(), {"DISPLAY=" + x.name, "ALLEGRO=" + dir});
   return env;
}

// first_picture: the time from the start to the window mapped, waited for
// asleep, and then its first pixels, the title's ground, in a spin.
double first_picture(const XServer &x, std::unique_ptr<GameRun> &run, int scale)
{
   Display *d = x.display;
   XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
   XSync(d, True);  // no older events
   std::vector<std::string> env = env_at(x, scale);
   Clock::time_point launched = Clock::now();
   run = std::make_unique<GameRun>(env);
   bool mapped = false;
   while (!mapped && ms_since(launched) < 20000) {
      pollfd fd = {ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, 100);
      while (XPending(d)) {
         XEvent e;
         XNextEvent(d, &e);
         mapped |= e.type == MapNotify;
      }
   }
   int far = BOARD * scale - 5;  // the last of the window to be drawn
   if (!mapped || !spin_until([&] { return is(raw(d, far, far), 0, 64, 0); }, 20000)) {
      fprintf(stderr, "no first picture at scale %d: %s\n", scale, run->error_output().c_str());
      exit(1);
   }
   return ms_since(launched);
}

void end_run(const XServer &x, std::unique_ptr<GameRun> &run)
{
   run.reset();
   XFillRectangle(x.display, DefaultRootWindow(x.display), DefaultGC(x.display, 0), 0, 0,
                  BOARD * DESKTOP_SCALE, BOARD * DESKTOP_SCALE);
   XSync(x.display, False);
}

// play: a game at the scale into its board, then right clicks.
void play(const XServer &x, Figures &f, int scale, int clicks, std::mt19937 &phase)
{
   Display *d = x.display;
   std::unique_ptr<GameRun> run;
   first_picture(x, run, scale);
   wait_out_start_up_pointer();
   move_pointer(d, 0, 0);
   move_pointer(d, BOARD * scale - 1, BOARD * scale - 1);
   hold_key(d, "space");
   spin_until([&] { return is(raw(d, 10 * scale, 10 * scale), 128, 128, 128); }, 5000);
   for (int i = 0; i < clicks; i++) {
      double ms = flag_latency(d, i, 0, 0, scale,
                                 std::uniform_int_distribution<unsigned>(0, PHASES_US - 1)(phase));
      if (ms >= 0)
         f.latency_ms.push_back(ms);
   }
   f.peak_kib = std::max(f.peak_kib, peak_kib(run->pid));
   hold_key(d, "Escape", 150);
   run->wait_status(5000);
   end_run(x, run);
}

}  // namespace

int main(int argc, char **argv)
{
   int clicks = argc > 1 ? atoi(argv[1]) : 100;
   int starts = argc > 2 ? atoi(argv[2]) : 30;
   XServer x(16, "2560x1600");
   set_desktop_dpi(x.display);
   Figures one, two;
   std::mt19937 phase(1);
   for (int r = 0; r < ROUNDS; r++) {
      play(x, one, 1, clicks / ROUNDS, phase);
      play(x, two, DESKTOP_SCALE, clicks / ROUNDS, phase);
   }
   for (int i = 0; i < starts; i++)
      for (Figures *f : {&one, &two}) {
         std::unique_ptr<GameRun> run;
         f->start_ms.push_back(first_picture(x, run, f == &one ? 1 : DESKTOP_SCALE));
         end_run(x, run);
      }

   print_scale_table("figure", one, two);
   printf("\nclicks measured: k = 1 %zu, k = 2 %zu of %d; starts: %d of each\n",
          one.latency_ms.size(), two.latency_ms.size(), clicks / ROUNDS * ROUNDS, starts);
   return 0;
}
