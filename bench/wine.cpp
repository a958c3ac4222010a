// wine.cpp: what a Windows player waits for, measured under Wine on a
// 16-bit X server: start to the first picture with our
// allegro.cfg beside the program and without it (the library's own choice),
// and click to picture for the game and for the floor program built for
// Windows the same way, in rounds that take turns, so that a machine whose
// speed drifts weighs on both alike.
// Usage: wine_bench [starts] [clicks] [rounds]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "timing.h"
#include "wine.h"
#include "xsession.h"

namespace fs = std::filesystem;

namespace {

constexpr int START_MS = 120000;
// The X server: a little larger than the window with the frame Windows
// gives it, or the library's window driver refuses the window; with no
// window manager the window's inside is centred on it.
const char *const SCREEN = "480x480";
constexpr int WINDOW_X = 40, WINDOW_Y = 40;
constexpr int POLL_US = 2000;  // a start takes seconds: leave Wine the cores

// copy_to: the program, and the configuration when given, in a folder of
// their own in the prefix, as a player would have them.
std::string copy_to(const WinePrefix &prefix, const std::string &name, const char *program,
                    const char *config)
{
   std::string folder = prefix.path + "/drive_c/" + name;
   fs::create_directories(folder);
   fs::copy_file(program, folder + "/" + fs::path(program).filename().string());
   if (config)
      fs::copy_file(config, folder + "/allegro.cfg");
   return folder + "/" + fs::path(program).filename().string();
}

// first_picture: starts the program; the time until its first picture.
double first_picture(const WinePrefix &prefix, const XServer &x, const std::string &exe,
                     std::unique_ptr<GameRun> &run)
{
   Clock::time_point launched = Clock::now();
   run = std::make_unique<GameRun>(prefix.env(&x), std::vector<std::string>{WINE_PATH}, exe);
   bool focused = false;
   for (;;) {
      if (is(raw(x.display, WINDOW_X + 5, WINDOW_Y + 5), 0, 64, 0))
         return ms_since(launched);
      // The focus a window manager gives a new window: without it the
      // library may think itself in the background and wait there.
      if (!focused) {
         Window w = find_window(x.display, "quarryfuse", [](const XWindowAttributes &a) {
            return a.width == 400 && a.height == 400;
         });
         focused = w && focus_window(x.display, w);
      }
      if (ms_since(launched) > START_MS || run->wait_status(0) >= 0) {
         fprintf(stderr, "%s showed no first picture (status %d): %s\n", exe.c_str(),
                 run->wait_status(0), run->error_output().c_str());
         exit(1);
      }
      usleep(POLL_US);
   }
}

// blank: the screen black again, so that the next first picture is its own.
void blank(const XServer &x)
{
   XFillRectangle(x.display, DefaultRootWindow(x.display), DefaultGC(x.display, 0), 0, 0, 480,
                  480);
   XSync(x.display, False);
}

// start_times: starts with and without our configuration, in turns, on one
// server and one running prefix, as on a desktop where Windows is up.
void start_times(const WinePrefix &prefix, int starts, std::vector<double> &configured,
                 std::vector<double> &detected)
{
   std::string with = copy_to(prefix, "configured", WINDOWS_GAME, WINDOWS_CONFIG);
   std::string without = copy_to(prefix, "detected", WINDOWS_GAME, nullptr);
   XServer x(16, SCREEN);
   for (int i = 0; i < starts; i++)
      for (bool ours : {true, false}) {
         std::unique_ptr<GameRun> run;
         (ours ? configured : detected).push_back(first_picture(prefix, x, ours ? with : without, run));
         run.reset();
         blank(x);
      }
}

// latencies: right clicks on the cells of the top rows, one after another,
// each timed from its release to its cell turning green.
std::vector<double> latencies(const WinePrefix &prefix, const std::string &exe, bool is_game,
                              int clicks)
{
   XServer x(16, SCREEN);
   Display *d = x.display;
   std::unique_ptr<GameRun> run;
   first_picture(prefix, x, exe, run);
   move_pointer(d, WINDOW_X + 399, WINDOW_Y + 399);
   if (is_game) {
      usleep(500000);  // the title's whole picture, not only its first pixels
      Window w = find_window(d, "quarryfuse", [](const XWindowAttributes &a) {
         return a.width == 400 && a.height == 400;
      });
      focus_window(d, w);
      hold_key(d, "space");
      if (!spin_until([&] { return is(raw(d, WINDOW_X + 10, WINDOW_Y + 10), 128, 128, 128); }, 10000)) {
         fprintf(stderr, "the game did not leave its title\n");
         exit(1);
      }
   }
   std::vector<double> ms;
   for (int i = 0; i < clicks; i++) {
      double one = flag_latency(d, i, WINDOW_X, WINDOW_Y);
      if (one >= 0)
         ms.push_back(one);
   }
   run.reset();
   prefix.stop();
   return ms;
}

// ignore_gone_windows: Wine makes and destroys windows of its own while a
// program starts; one may be gone between listing and reading it.
int ignore_gone_windows(Display *, XErrorEvent *e)
{
   if (e->error_code != BadWindow && e->error_code != BadDrawable) {
      fprintf(stderr, "X error %d\n", e->error_code);
      exit(1);
   }
   return 0;
}

}  // namespace

int main(int argc, char **argv)
{
   XSetErrorHandler(ignore_gone_windows);
   int starts = argc > 1 ? atoi(argv[1]) : 5;
   int clicks = argc > 2 ? atoi(argv[2]) : 60;
   int rounds = argc > 3 ? atoi(argv[3]) : 1;
   WinePrefix prefix;
   std::vector<double> configured, detected;
   start_times(prefix, starts, configured, detected);
   std::string game = copy_to(prefix, "game", WINDOWS_GAME, WINDOWS_CONFIG);
   std::string floor = copy_to(prefix, "floor", WINDOWS_FLOOR, WINDOWS_CONFIG);
   std::vector<double> game_ms, floor_ms;
   std::vector<double> round_ratios;
   for (int r = 0; r < rounds; r++) {
      int share = clicks / rounds + (r < clicks % rounds);
      // Each round starts with the other program, so that neither always
      // goes first after the start-ups.
      std::vector<double> g, f;
      for (bool is_game : {r % 2 == 0, r % 2 != 0})
         (is_game ? g : f) = latencies(prefix, is_game ? game : floor, is_game, share);
      round_ratios.push_back(percentile(g, 0.5) / percentile(f, 0.5));
      game_ms.insert(game_ms.end(), g.begin(), g.end());
      floor_ms.insert(floor_ms.end(), f.begin(), f.end());
   }

   printf("| under Wine | game | floor | ratio |\n|---|---|---|---|\n");
   printf("| click to picture, median (ms) | %.2f | %.2f | %.3f |\n", percentile(game_ms, 0.5),
          percentile(floor_ms, 0.5), percentile(game_ms, 0.5) / percentile(floor_ms, 0.5));
   printf("| click to picture, 95th percentile (ms) | %.2f | %.2f | %.3f |\n",
          percentile(game_ms, 0.95), percentile(floor_ms, 0.95),
          percentile(game_ms, 0.95) / percentile(floor_ms, 0.95));
   printf("\nclicks measured: game %zu, floor %zu of %d, in %d rounds\n", game_ms.size(),
          floor_ms.size(), clicks, rounds);
   printf("median ratio of each round:");
   for (double ratio : round_ratios)
      printf(" %.3f", ratio);
   printf("\n");
   printf("\n| start to first picture under Wine, of %d | median (ms) | slowest (ms) |\n"
          "|---|---|---|\n", starts);
   printf("| with our allegro.cfg (a window, DXWN) | %.0f | %.0f |\n", percentile(configured, 0.5),
          percentile(configured, 1.0));
   printf("| without it (the library's own choice) | %.0f | %.0f |\n", percentile(detected, 0.5),
          percentile(detected, 1.0));
   return 0;
}
