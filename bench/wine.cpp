// wine.cpp: what a Windows player waits for, measured under Wine on a
// 16-bit X server: start to the first picture of each program with our
// allegro.cfg beside it, and of the game without it (the library's own
// choice); and release to picture for clicks given as a hand gives them
// (glides, short and long rests, holds with and without a pixel's drift,
// series at a player's pace, taps whose press and release come together),
// for the floor program on the library as players had it (without the
// press rule), the game of this build and the game of any other build
// named, each pattern given to each in turn in one run.
// Usage: wine_bench [STARTS] [CLICKS] [BUILD_FOLDER...]
//   CLICKS: clicks a pattern and program (40 unless given, at most 400);
//   BUILD_FOLDER: another build-windows folder, whose quarryfuse.exe is
//   measured too.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "patterns.h"
#include "timing.h"
#include "wine.h"
#include "xsession.h"

#include <X11/extensions/XTest.h>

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

// A program started: a row of the start-up table.
struct Start {
   std::string label;
   std::string exe;  // in the prefix
   std::vector<double> ms;
};

// start_times: each program started in turn, on one server and one
// running prefix, as on a desktop where Windows is up.
void start_times(const WinePrefix &prefix, int starts, std::vector<Start> &programs)
{
   XServer x(16, SCREEN);
   for (int i = 0; i < starts; i++)
      for (Start &program : programs) {
         std::unique_ptr<GameRun> run;
         program.ms.push_back(first_picture(prefix, x, program.exe, run));
         run.reset();
         blank(x);
      }
}


constexpr int CELLS = 400;
constexpr int CELL_STRIDE = 7;    // from one click's cell to the next's: glides of every length
constexpr int FLAG_BUTTON = 3;    // any button but the left flags
constexpr double TICK_MS = 10;    // the library's tick; each press comes at a random share of it
constexpr int SETTLE_MS = 100;    // a lone click's quiet after its picture
constexpr int LONE_WAIT_MS = 2000;   // a lone click's picture waited for before the next
constexpr int LAST_WAIT_MS = 10000;  // after a pattern's last release, for pictures to come
constexpr int SPIN_MS = 2;        // nothing to look for: asleep until this close to the deadline

// A program measured: a column of the tables.
struct Program {
   std::string label;
   std::string exe;  // in the prefix
   bool is_game;     // the game shows its title first and starts on a key
};

struct Click {
   int cell;
   Clock::time_point pressed, released;
   double ms = -1;  // release to the read that first showed the flag; -1 while not seen
};

// What one program did with one pattern.
struct Outcome {
   std::vector<double> ms;  // of the clicks seen
   int lost = 0;
   double first_ms = -1, last_ms = -1;  // of the first and the last click given
   double per_second = 0;               // presses a second, as given
};

std::mt19937 random_source(std::random_device{}());

Clock::duration ms_duration(double ms)
{
   return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// The clicks of the pattern under way, and the first whose flag is not seen.
std::vector<Click> clicks;
size_t unseen_from;

bool flagged(Display *d, int cell)
{
   return is(raw(d, WINDOW_X + cell % 20 * 20 + 4, WINDOW_Y + cell / 20 * 20 + 4), 0, 200, 0);
}

// watch_until: until the deadline, or until the awaited click shows its
// flag, the cells of the released clicks not yet seen are read, each
// timed when the read that first shows its flag returns.
void watch_until(Display *d, Clock::time_point deadline, const Click *awaited = nullptr)
{
   for (;;) {
      if (awaited && awaited->ms >= 0)
         return;
      Clock::time_point now = Clock::now();
      if (now >= deadline)
         return;
      bool looking = false;
      for (size_t i = unseen_from; i < clicks.size(); i++) {
         Click &c = clicks[i];
         if (c.ms >= 0 || c.released == Clock::time_point())
            continue;
         looking = true;
         if (flagged(d, c.cell))
            c.ms = ms_since(c.released);
      }
      while (unseen_from < clicks.size() && clicks[unseen_from].ms >= 0)
         unseen_from++;
      if (!looking && deadline - now > std::chrono::milliseconds(SPIN_MS))
         usleep(std::chrono::duration_cast<std::chrono::microseconds>(
                   deadline - now - std::chrono::milliseconds(SPIN_MS)).count());
   }
}

void move_to(Display *d, int x, int y)
{
   XTestFakeMotionEvent(d, 0, WINDOW_X + x, WINDOW_Y + y, CurrentTime);
   XFlush(d);
}

// give_click: the click's glide from the pointer's place (px, py in the
// window), its rest, press, hold and release, each at its time from
// start; the pointer left on the cell. Returns the time of the release.
Clock::time_point give_click(Display *d, Click &c, const Pattern &p, Clock::time_point start,
                             int &px, int &py)
{
   int tx = c.cell % 20 * 20 + 10, ty = c.cell / 20 * 20 + 10;
   int steps = std::max(1, p.glide_ms / GLIDE_STEP_MS);
   for (int k = 1; k <= steps; k++) {
      watch_until(d, start + std::chrono::milliseconds(k * GLIDE_STEP_MS));
      move_to(d, px + (tx - px) * k / steps, py + (ty - py) * k / steps);
   }
   px = tx;
   py = ty;
   double phase_ms = std::uniform_real_distribution<double>(0, TICK_MS)(random_source);
   Clock::time_point press = start + ms_duration(steps * GLIDE_STEP_MS + p.rest_ms + phase_ms);
   watch_until(d, press);
   XTestFakeButtonEvent(d, FLAG_BUTTON, True, CurrentTime);
   if (p.hold_ms > 0) {
      XFlush(d);
      c.pressed = Clock::now();
      if (p.drift) {
         watch_until(d, press + ms_duration(p.hold_ms / 2.0));
         move_to(d, ++px, py);
      }
      watch_until(d, press + std::chrono::milliseconds(p.hold_ms));
   }
   XTestFakeButtonEvent(d, FLAG_BUTTON, False, CurrentTime);
   XFlush(d);
   c.released = Clock::now();
   if (p.hold_ms == 0)
      c.pressed = c.released;
   return c.released;
}

// give_pattern: the clicks one after another at the pattern's pace, then a
// wait for the pictures still to come.
Outcome give_pattern(Display *d, const Pattern &p, int count)
{
   clicks.clear();
   unseen_from = 0;
   for (int i = 0; i < count; i++)
      clicks.push_back({i * CELL_STRIDE % CELLS, {}, {}, -1});
   int px = 399, py = 399;
   Clock::time_point start = Clock::now();
   for (Click &c : clicks) {
      Clock::time_point released = give_click(d, c, p, start, px, py);
      if (p.gap_ms >= 0) {
         start = released + std::chrono::milliseconds(p.gap_ms);
      } else {
         watch_until(d, released + std::chrono::milliseconds(LONE_WAIT_MS), &c);
         start = Clock::now() + std::chrono::milliseconds(SETTLE_MS);
      }
   }
   Clock::time_point last = Clock::now() + std::chrono::milliseconds(LAST_WAIT_MS);
   while (unseen_from < clicks.size() && Clock::now() < last)
      watch_until(d, last, &clicks[unseen_from]);

   Outcome o;
   for (const Click &c : clicks)
      if (c.ms >= 0)
         o.ms.push_back(c.ms);
      else
         o.lost++;
   o.first_ms = clicks.front().ms;
   o.last_ms = clicks.back().ms;
   double span_s =
      std::chrono::duration<double>(clicks.back().pressed - clicks.front().pressed).count();
   if (clicks.size() > 1 && span_s > 0)
      o.per_second = (clicks.size() - 1) / span_s;
   return o;
}

// measure: the program started afresh on the server, brought to a board,
// given the pattern, ended.
Outcome measure(const WinePrefix &prefix, const XServer &x, const Program &program,
                const Pattern &p, int count)
{
   Display *d = x.display;
   std::unique_ptr<GameRun> run;
   first_picture(prefix, x, program.exe, run);
   move_pointer(d, WINDOW_X + 399, WINDOW_Y + 399);
   if (program.is_game) {
      usleep(500000);  // the title's whole picture, not only its first pixels
      Window w = find_window(d, "quarryfuse", [](const XWindowAttributes &a) {
         return a.width == 400 && a.height == 400;
      });
      focus_window(d, w);
      hold_key(d, "space");
      if (!spin_until([&] { return is(raw(d, WINDOW_X + 10, WINDOW_Y + 10), 128, 128, 128); }, 10000)) {
         fprintf(stderr, "%s did not leave its title\n", program.exe.c_str());
         exit(1);
      }
   }
   Outcome o = give_pattern(d, p, count);
   run.reset();
   blank(x);
   return o;
}

void print_ms(const char *before, double ms)
{
   if (ms < 0)
      printf("%slost", before);
   else
      printf("%s%.1f", before, ms);
}

// columns: the table's first columns, then a column a program.
std::vector<std::string> columns(std::vector<std::string> first, const std::vector<Program> &programs)
{
   for (const Program &program : programs)
      first.push_back(program.label);
   return first;
}

void print_tables(const std::vector<Program> &programs,
                  const std::vector<std::vector<Outcome>> &outcomes, int count)
{
   printf("Release to picture under Wine, %d clicks a pattern and program, ms: median, "
          "90th percentile, maximum, lost\n\n",
          count);
   print_table_head(columns({"hand pattern", "presses a second"}, programs));
   for (size_t r = 0; r < outcomes.size(); r++) {
      printf("| %s | ", PATTERNS[r].name);
      if (PATTERNS[r].gap_ms >= 0)
         printf("%.1f", outcomes[r][0].per_second);
      for (const Outcome &o : outcomes[r]) {
         if (o.ms.empty())
            printf(" | all %d lost", o.lost);
         else
            printf(" | %.1f, %.1f, %.1f, %d", percentile(o.ms, 0.5), percentile(o.ms, 0.9),
                   *std::max_element(o.ms.begin(), o.ms.end()), o.lost);
      }
      printf(" |\n");
   }
   printf("\nA series' first and last click, ms\n\n");
   print_table_head(columns({"series"}, programs));
   for (size_t r = 0; r < outcomes.size(); r++) {
      if (PATTERNS[r].gap_ms < 0)
         continue;
      printf("| %s", PATTERNS[r].name);
      for (const Outcome &o : outcomes[r]) {
         print_ms(" | ", o.first_ms);
         print_ms(", ", o.last_ms);
      }
      printf(" |\n");
   }
}

}  // namespace

int main(int argc, char **argv)
{
   XSetErrorHandler(ignore_gone_windows);
   int starts = argc > 1 ? atoi(argv[1]) : 5;
   int count = argc > 2 ? atoi(argv[2]) : 40;
   if (count < 1 || count > CELLS) {
      fprintf(stderr, "usage: wine_bench [STARTS] [CLICKS, 1 to %d] [BUILD_FOLDER...]\n", CELLS);
      return 2;
   }
   WinePrefix prefix;
   std::vector<Program> programs = {
      {"floor", copy_to(prefix, "floor", WINDOWS_FLOOR, WINDOWS_CONFIG), false},
      {"game", copy_to(prefix, "game", WINDOWS_GAME, WINDOWS_CONFIG), true},
   };
   for (int i = 3; i < argc; i++) {
      std::string exe = std::string(argv[i]) + "/quarryfuse.exe";
      programs.push_back({argv[i], copy_to(prefix, "build" + std::to_string(i), exe.c_str(),
                                           WINDOWS_CONFIG), true});
   }
   std::vector<Start> start_ups;
   for (const Program &program : programs)
      start_ups.push_back({program.label + ", with our allegro.cfg (a window, DXWN)", program.exe, {}});
   start_ups.push_back({"game, without it (the library's own choice)",
                        copy_to(prefix, "detected", WINDOWS_GAME, nullptr), {}});
   start_times(prefix, starts, start_ups);
   // One server and one running prefix for every run; each pattern gives
   // the programs their turns in an order of its own, so that a machine
   // whose speed drifts weighs on all alike.
   XServer x(16, SCREEN);
   std::vector<std::vector<Outcome>> outcomes;
   for (size_t r = 0; r < std::size(PATTERNS); r++) {
      std::vector<Outcome> row(programs.size());
      for (size_t k = 0; k < programs.size(); k++) {
         size_t i = (k + r) % programs.size();
         row[i] = measure(prefix, x, programs[i], PATTERNS[r], count);
      }
      outcomes.push_back(row);
   }
   print_tables(programs, outcomes, count);

   printf("\n| start to first picture under Wine, of %d | median (ms) | slowest (ms) |\n"
          "|---|---|---|\n", starts);
   for (const Start &start : start_ups)
      printf("| %s | %.0f | %.0f |\n", start.label.c_str(), percentile(start.ms, 0.5),
             percentile(start.ms, 1.0));
   return 0;
}
