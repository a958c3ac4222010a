// screen.cpp: what a player waits for, measured on a real X server against
// the floor program: click-to-picture latency, start-up to the first
// picture, the end-screen wipe as it reaches the screen, and peak memory.
// Usage: screen_bench [clicks] [latency.csv]

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <allegro.h>

#include "board.h"
#include "headless.h"
#include "timing.h"
#include "xsession.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// cpu_seconds: the user and system time the process has used so far.
double cpu_seconds(pid_t pid)
{
   std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
   std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
   // The fields after the command name's closing parenthesis; utime and
   // stime are the 12th and 13th of them.
   std::istringstream rest(text.substr(text.rfind(')') + 2));
   std::string field;
   double ticks = 0;
   for (int i = 1; i <= 13 && rest >> field; i++)
      if (i >= 12)
         ticks += atof(field.c_str());
   return ticks / sysconf(_SC_CLK_TCK);
}

struct Figures {
   std::vector<double> start_ms;
   std::vector<double> latency_ms;
   double idle_core = 0;  // share of one core used while waiting for input
   double mine_to_mesh_ms = -1;
   double wipe_ms = -1;
   long peak_kib = 0;
};

// wait_for_window: sleeps until a window is mapped on the server, for at
// most timeout_ms. A spinning wait here would keep a core, and the server
// answering it the other, from the process that is starting.
bool wait_for_window(Display *d, int timeout_ms)
{
   Clock::time_point start = Clock::now();
   for (;;) {
      while (XPending(d)) {
         XEvent e;
         XNextEvent(d, &e);
         if (e.type == MapNotify)
            return true;
      }
      int left = timeout_ms - int(ms_since(start));
      pollfd fd = {ConnectionNumber(d), POLLIN, 0};
      if (left <= 0 || poll(&fd, 1, left) <= 0)
         return false;
   }
}

// first_picture: starts the program and waits for its first picture: the
// window first, asleep, then its first pixels, in a spin.
double first_picture(const XServer &x, GameRun *&run, const std::string &program,
                     const std::vector<std::string> &env)
{
   XSelectInput(x.display, DefaultRootWindow(x.display), SubstructureNotifyMask);
   XSync(x.display, True);  // no older events
   Clock::time_point launched = Clock::now();
   run = new GameRun(env, {}, program);
   if (!wait_for_window(x.display, 20000) ||
       !spin_until([&] { return is(raw(x.display, 5, 5), 0, 64, 0); }, 20000)) {
      fprintf(stderr, "%s showed no first picture: %s\n", program.c_str(),
              run->error_output().c_str());
      exit(1);
   }
   return ms_since(launched);
}

constexpr int STARTS = 30;
// The launcher adds a shell's start, a few milliseconds at most, which
// takes more starts to tell from the spread between single ones.
constexpr int LAUNCH_STARTS = 100;

// end_run: ends the run and blanks where its window was, so that the next
// start's first picture is its own.
void end_run(const XServer &x, GameRun *run)
{
   delete run;
   XFillRectangle(x.display, DefaultRootWindow(x.display), DefaultGC(x.display, 0), 0, 0, 400,
                  400);
   XSync(x.display, False);
}

// start_times: the time to the first picture of each program, started in
// turns on one server so that a slow spell of the machine hits both alike.
void start_times(Figures &game, Figures &floor)
{
   XServer x(16);
   for (int i = 0; i < STARTS; i++)
      for (Figures *f : {&game, &floor}) {
         GameRun *run = nullptr;
         f->start_ms.push_back(first_picture(x, run, f == &game ? QUARRYFUSE_BIN : FLOOR_BIN,
                                             game_env(x, "XWIN")));
         end_run(x, run);
      }
}

// launch_times: the time to the first picture through the launcher, which
// finds no configuration of the player's and hands the library ours, and of
// the program started directly with ALLEGRO already naming ours, in turns.
// Neither run has the clock faked: a player's has not, and the preloaded
// library would cost the launcher's shell its start-up too.
void launch_times(std::vector<double> &launcher, std::vector<double> &direct)
{
   XServer x(16);
   std::string player_home = "HOME=" + temp_dir();
   std::vector<std::string> through = {"DISPLAY=" + x.name, player_home, "ALLEGRO",
                                       "LD_PRELOAD", "FAKETIME"};
   std::vector<std::string> env = {"DISPLAY=" + x.name, player_home,
                                   "ALLEGRO=" LAUNCH_CONFIG_DIR, "LD_PRELOAD", "FAKETIME"};
   // Which goes first changes every time, so that neither always follows
   // the other's teardown.
   for (int i = 0; i < 2 * LAUNCH_STARTS; i++) {
      GameRun *run = nullptr;
      if ((i / 2 + i) % 2 == 0)
         launcher.push_back(first_picture(x, run, LAUNCHER_BIN, through));
      else
         direct.push_back(first_picture(x, run, QUARRYFUSE_BIN, env));
      end_run(x, run);
   }
}

// a_mine: a cell of the first board the game lays from this seed.
int a_mine(long seed)
{
   use_depth(16);
   srand(seed);
   new_board();
   for (int i = CELL_COUNT - 1; i >= 0; i--)
      if (mines[i])
         return i;
   return -1;
}

Figures measure(const std::string &program, bool is_game, int clicks)
{
   Figures f;
   XServer x(16);
   Display *d = x.display;
   GameRun *run_ptr = nullptr;
   first_picture(x, run_ptr, program, game_env(x, "XWIN"));
   std::unique_ptr<GameRun> owner(run_ptr);
   GameRun &run = *owner;
   sync_pointer(d);
   if (is_game) {
      hold_key(d, "space");
      spin_until([&] { return is(raw(d, 10, 10), 128, 128, 128); }, 5000);
   }
   // Right clicks on the cells of the top rows, one after another: each
   // turns its cell green in both programs.
   for (int i = 0; i < clicks; i++) {
      double ms = flag_latency(d, i);
      if (ms < 0)
         continue;
      f.latency_ms.push_back(ms);
   }
   f.peak_kib = peak_kib(run.pid);
   double cpu = cpu_seconds(run.pid);
   usleep(2000000);
   f.idle_core = (cpu_seconds(run.pid) - cpu) / 2.0;
   if (is_game) {
      // A mine: the last frame, then the wipe from column 0 to column 398.
      int mine = a_mine(FIXED_TIME);
      move_pointer(d, mine % 20 * 20 + 10, mine / 20 * 20 + 10);
      usleep(REST_US);  // at rest on the cell before the press, as for every click
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XSync(d, False);
      usleep(60000);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      XSync(d, False);
      Clock::time_point released = Clock::now(), first;
      if (spin_until([&] { return is(raw(d, 0, 11), 0, 0, 0); }, 5000)) {
         first = Clock::now();
         if (spin_until([&] { return is(raw(d, 398, 11), 0, 0, 0); }, 5000)) {
            f.wipe_ms = ms_since(first);
            f.mine_to_mesh_ms = ms_since(released);
         }
      }
      hold_key(d, "space");  // to the next title
      hold_key(d, "space");  // and into play, where Escape counts
   }
   hold_key(d, "Escape", 150);
   run.wait_status(5000);
   return f;
}

}  // namespace

int main(int argc, char **argv)
{
   if (!start_headless())
      return 1;
   int clicks = argc > 1 ? atoi(argv[1]) : 60;
   Figures game = measure(QUARRYFUSE_BIN, true, clicks);
   Figures floor = measure(FLOOR_BIN, false, clicks);
   start_times(game, floor);
   std::vector<double> launcher, direct;
   launch_times(launcher, direct);

   printf("| figure | game | floor | ratio |\n|---|---|---|---|\n");
   auto row = [](const char *name, double g, double f) {
      printf("| %s | %.2f | %.2f | %.3f |\n", name, g, f, g / f);
   };
   row("click to picture, median (ms)", percentile(game.latency_ms, 0.5),
       percentile(floor.latency_ms, 0.5));
   row("click to picture, 95th percentile (ms)", percentile(game.latency_ms, 0.95),
       percentile(floor.latency_ms, 0.95));
   row("start to first picture, median of 30 (ms)", percentile(game.start_ms, 0.5),
       percentile(floor.start_ms, 0.5));
   row("start through the launcher / the program directly, median of 100 (ms)",
       percentile(launcher, 0.5), percentile(direct, 0.5));
   row("peak resident memory (KiB)", game.peak_kib, floor.peak_kib);
   row("one core's time used while waiting for input", game.idle_core, floor.idle_core);
   printf("\nclicks measured: game %zu, floor %zu of %d\n", game.latency_ms.size(),
          floor.latency_ms.size(), clicks);
   printf("mine click released to the whole mesh on the screen: %.2f ms\n",
          game.mine_to_mesh_ms);
   printf("end-screen wipe on the screen, first to last changed frame: %.2f ms\n",
          game.wipe_ms);
   if (argc > 2) {
      std::ofstream csv(argv[2]);
      csv << "program,latency_ms\n";
      for (double v : game.latency_ms)
         csv << "game," << v << "\n";
      for (double v : floor.latency_ms)
         csv << "floor," << v << "\n";
   }
   return 0;
}
