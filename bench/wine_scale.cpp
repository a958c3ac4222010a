// wine_scale.cpp: what a Windows player at 200 % waits for, beside one at
// 100 %: the Windows game's window at twice the board's size, each pixel a
// 2 x 2 block, against the same game at its own size, under Wine at a
// resolution of 192 (LogPixels), each in a prefix of its own on a 16-bit
// Xvfb of its own. Click to picture with both games running, a click on
// one and then on the other, so that a busy spell of the machine hits
// both alike; and start to the whole first picture, in turns.
// Usage: wine_scale_bench [clicks, at most 400] [starts]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "timing.h"
#include "wine.h"
#include "xsession.h"

namespace fs = std::filesystem;

namespace {

constexpr int BOARD = 400;
constexpr int CELLS = 400;  // a cell flagged twice would show nothing new
constexpr int SCREEN_SIDE = 1000;  // holds the 2 x window with its frame
constexpr int DESKTOP_SCALE = 2;   // what LogPixels 192 gives
constexpr int PHASES_US = 10000;   // the library's input tick, which a hand's click meets anywhere
constexpr int START_MS = 120000;
constexpr int POLL_US = 2000;      // a start takes seconds: leave Wine the cores

struct Size {
   int scale;
   WinePrefix prefix;
   std::string exe;  // in the prefix, with its allegro.cfg
   XServer x;
   ScaleFigures figures;
   int origin() const { return (SCREEN_SIDE - BOARD * scale) / 2; }  // centred, no frame
};

// install: the game and our allegro.cfg in a folder of their own, the
// player's scale = 1 added to it for the game at 1 x.
std::string install(const WinePrefix &prefix, int scale)
{
   std::string folder = prefix.path + "/drive_c/at" + std::to_string(scale);
   fs::create_directories(folder);
   fs::copy_file(WINDOWS_GAME, folder + "/quarryfuse.exe");
   std::ifstream shipped(WINDOWS_CONFIG);
   std::stringstream config;
   config << shipped.rdbuf() << (scale == 1 ? "scale = 1\n" : "");
   std::ofstream(folder + "/allegro.cfg") << config.str();
   return folder + "/quarryfuse.exe";
}

Window game_window(Display *d, int scale)
{
   return find_window(d, "quarryfuse", [&](const XWindowAttributes &a) {
      return a.width == BOARD * scale && a.height == BOARD * scale;
   });
}

// first_picture: starts the game; the time until the last corner of its
// first picture, given the focus as a window manager gives a new window.
double first_picture(const WinePrefix &prefix, const XServer &x, const Size &size,
                     std::unique_ptr<GameRun> &run)
{
   Display *d = x.display;
   int far = size.origin() + BOARD * size.scale - 5;
   Clock::time_point launched = Clock::now();
   run = std::make_unique<GameRun>(prefix.env(&x), std::vector<std::string>{WINE_PATH}, size.exe);
   bool focused = false;
   for (;;) {
      if (is(raw(d, far, far), 0, 64, 0))
         return ms_since(launched);
      if (!focused) {
         Window w = game_window(d, size.scale);
         focused = w && focus_window(d, w);
      }
      if (ms_since(launched) > START_MS || run->wait_status(0) >= 0) {
         fprintf(stderr, "no first picture at scale %d (status %d): %s\n", size.scale,
                 run->wait_status(0), run->error_output().c_str());
         exit(1);
      }
      usleep(POLL_US);
   }
}

// end_run: the game ended, the screen black again for the next first picture.
void end_run(const XServer &x, std::unique_ptr<GameRun> &run)
{
   run.reset();
   XFillRectangle(x.display, DefaultRootWindow(x.display), DefaultGC(x.display, 0), 0, 0,
                  SCREEN_SIDE, SCREEN_SIDE);
   XSync(x.display, False);
}

// into_play: the game at the size started and brought to its board.
void into_play(Size &size, std::unique_ptr<GameRun> &run)
{
   Display *d = size.x.display;
   const int o = size.origin(), k = size.scale;
   first_picture(size.prefix, size.x, size, run);
   move_pointer(d, o + BOARD * k - 1, o + BOARD * k - 1);
   usleep(500000);  // the title's whole picture, not only its first pixels
   focus_window(d, game_window(d, k));
   hold_key(d, "space", 200);
   if (!spin_until([&] { return is(raw(d, o + 10 * k, o + 10 * k), 128, 128, 128); }, 10000)) {
      fprintf(stderr, "the game at scale %d did not leave its title\n", k);
      exit(1);
   }
}

// click: a right click on the i-th cell of the game at the size, from
// rest, at a random phase of the library's tick.
void click(Size &size, int i, std::mt19937 &phase)
{
   double ms = flag_latency(size.x.display, i, size.origin(), size.origin(), size.scale,
                            std::uniform_int_distribution<unsigned>(0, PHASES_US - 1)(phase));
   if (ms >= 0)
      size.figures.latency_ms.push_back(ms);
}

}  // namespace

int main(int argc, char **argv)
{
   XSetErrorHandler(ignore_gone_windows);
   int clicks = std::min(argc > 1 ? atoi(argv[1]) : 200, CELLS);
   int starts = argc > 2 ? atoi(argv[2]) : 10;
   const std::string screen = std::to_string(SCREEN_SIDE) + "x" + std::to_string(SCREEN_SIDE);
   // Each game on a server and a running prefix of its own, as on a
   // desktop where Windows is up.
   Size one{1, {}, {}, XServer(16, screen), {}};
   Size two{DESKTOP_SCALE, {}, {}, XServer(16, screen), {}};
   for (Size *size : {&one, &two}) {
      if (size->prefix.run({WINE_PATH, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v",
                            "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f"},
                           60000) != 0) {
         fprintf(stderr, "Wine's resolution could not be set\n");
         return 1;
      }
      size->exe = install(size->prefix, size->scale);
   }
   std::mt19937 phase(1);
   {
      std::unique_ptr<GameRun> run_one, run_two;
      into_play(one, run_one);
      into_play(two, run_two);
      // The same cell on each, the one that goes first taking turns.
      for (int i = 0; i < clicks; i++) {
         click(i % 2 ? one : two, i, phase);
         click(i % 2 ? two : one, i, phase);
      }
      one.figures.peak_kib = peak_kib(run_one->pid);
      two.figures.peak_kib = peak_kib(run_two->pid);
      end_run(one.x, run_one);
      end_run(two.x, run_two);
   }
   for (int i = 0; i < starts; i++)
      for (Size *size : {&one, &two}) {
         std::unique_ptr<GameRun> run;
         size->figures.start_ms.push_back(first_picture(size->prefix, size->x, *size, run));
         end_run(size->x, run);
      }

   print_scale_table("figure under Wine", one.figures, two.figures);
   printf("\nclicks measured: k = 1 %zu, k = 2 %zu of %d; starts: %d of each\n",
          one.figures.latency_ms.size(), two.figures.latency_ms.size(), clicks, starts);
   return 0;
}
