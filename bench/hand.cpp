// hand.cpp: release to picture for clicks given as a hand gives them, on a
// real X server: glides onto the cell, short and long rests, holds with and
// without a pixel's drift, series at a player's pace and taps whose press
// and release come together. Every pattern is given to each program in
// turn in one run: the floor on Debian's own library, unpatched, as players
// had it, the game of this build, a bare X program that shows the least a
// click can take here, and the game of any build named.
// Usage: hand_bench [CLICKS] [BUILD_OR_PROGRAM...] [--pattern TEXT] [--csv FILE]
//   CLICKS: clicks per pattern and program (40 unless given, at most 400);
//   TEXT: only the patterns whose names hold it, such as "series";
//   BUILD_OR_PROGRAM: another build folder (its quarryfuse is measured) or
//   a program file; "floor:" before it marks a floor program, which has no
//   title to leave.

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "patterns.h"
#include "timing.h"
#include "xsession.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

namespace {

constexpr int CELL = 20;       // pixels across and down a cell
constexpr int SIDE = 400;      // pixels across and down the window, at 0, 0
constexpr int ROW = SIDE / CELL;
constexpr int CELLS = ROW * ROW;
// From one click's cell to the next's: seven cells on, a glide of 140
// pixels, or back across the board at a row's end; every cell in turn.
constexpr int CELL_STRIDE = 7;
constexpr int FLAG_BUTTON = 3; // any button but the left flags
constexpr double TICK_MS = 10;    // the library's input tick; each press comes at a random share of it
constexpr int SETTLE_MS = 100;    // a lone click's quiet after its picture, before the next glide
constexpr int LONE_WAIT_MS = 500; // a lone click's picture waited for before the next one is given
constexpr int LAST_WAIT_MS = 10000;  // after a pattern's last release, for pictures still to come
constexpr int DEFAULT_CLICKS = 40;
// What a player's click should take on Linux: the physical limit is under
// a millisecond (the bare X program), the rest is the library's.
constexpr double GOAL_MEDIAN_MS = 2;
constexpr double GOAL_P90_MS = 6;


// A program measured: a column of the table.
struct Program {
   std::string label;
   std::string path;
   bool is_game;  // the game shows its title first and starts on a key
};

struct Click {
   int cell;
   Clock::time_point pressed, released;
   double ms = -1;  // release to the first picture with the flag; -1 while not seen
};

// What one program did with one pattern.
struct Outcome {
   std::vector<double> ms;  // of the clicks seen, in the order given
   int lost = 0;
   double first_ms = -1, last_ms = -1;  // of the first and last click given, if seen
   double per_second = 0;               // presses a second, as given
};

// The server and what is known of its screen.
Display *display;
int damage_events;          // the first event code of the damage extension
XShmSegmentInfo shot_memory;
XImage *shot;               // the window's pixels, read through shared memory
std::vector<Click> clicks;  // of the pattern being given, in order
size_t unseen_from;         // clicks before this one have all shown their flag
std::mt19937 random_source;
std::vector<Pattern> chosen;  // the patterns of this run, in the table's order

Clock::duration ms_duration(double ms)
{
   return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// flagged: whether the cell shows the flag's green in the last shot. Four
// points of the fill, so that the library's pointer, wherever it is, leaves
// one of them bare.
bool flagged(int cell)
{
   int x = cell % ROW * CELL, y = cell / ROW * CELL;
   for (int dx : {4, 15})
      for (int dy : {4, 15}) {
         unsigned long p = XGetPixel(shot, x + dx, y + dy);
         if (is({int(p >> 11 & 31), int(p >> 5 & 63), int(p & 31)}, 0, 200, 0))
            return true;
      }
   return false;
}

// look: the window's pixels as they are now, each released click that
// shows its flag timed at the moment the change that may have brought it
// was heard of.
void look(Clock::time_point heard)
{
   bool any = false;
   for (size_t i = unseen_from; i < clicks.size() && !any; i++)
      any = clicks[i].ms < 0 && clicks[i].released != Clock::time_point();
   if (!any)
      return;
   XShmGetImage(display, DefaultRootWindow(display), shot, 0, 0, AllPlanes);
   for (size_t i = unseen_from; i < clicks.size(); i++) {
      Click &c = clicks[i];
      if (c.ms < 0 && c.released != Clock::time_point() && flagged(c.cell))
         c.ms = std::max(0.0, std::chrono::duration<double, std::milli>(heard - c.released).count());
   }
   while (unseen_from < clicks.size() && clicks[unseen_from].ms >= 0)
      unseen_from++;
}

// watch_until: asleep on the server's connection until the deadline, or
// until the click given has shown its flag; each batch of word that the
// screen changed is looked at once.
void watch_until(Clock::time_point deadline, const Click *awaited = nullptr)
{
   for (;;) {
      if (awaited && awaited->ms >= 0)
         return;
      if (!XPending(display)) {
         Clock::duration left = deadline - Clock::now();
         if (left <= Clock::duration::zero())
            return;
         auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
         timespec timeout = {time_t(ns / 1000000000), long(ns % 1000000000)};
         pollfd fd = {ConnectionNumber(display), POLLIN, 0};
         ppoll(&fd, 1, &timeout, nullptr);
         if (!XPending(display))
            continue;
      }
      Clock::time_point heard = Clock::now();
      bool changed = false;
      while (XPending(display)) {
         XEvent e;
         XNextEvent(display, &e);
         changed |= e.type == damage_events + XDamageNotify;
      }
      if (changed)
         look(heard);
   }
}

void move_to(int x, int y)
{
   XTestFakeMotionEvent(display, 0, x, y, CurrentTime);
   XFlush(display);
}

// give_click: the click's glide from the pointer's place, its rest, press,
// hold and release, each at its time from start; the pointer left on the
// cell. Returns the time of the release.
Clock::time_point give_click(Click &c, const Pattern &p, Clock::time_point start, int &px,
                             int &py)
{
   int tx = c.cell % ROW * CELL + CELL / 2, ty = c.cell / ROW * CELL + CELL / 2;
   int steps = std::max(1, p.glide_ms / GLIDE_STEP_MS);
   for (int k = 1; k <= steps; k++) {
      watch_until(start + std::chrono::milliseconds(k * GLIDE_STEP_MS));
      move_to(px + (tx - px) * k / steps, py + (ty - py) * k / steps);
   }
   px = tx;
   py = ty;
   double phase_ms = std::uniform_real_distribution<double>(0, TICK_MS)(random_source);
   Clock::time_point press = start + ms_duration(steps * GLIDE_STEP_MS + p.rest_ms + phase_ms);
   watch_until(press);
   XTestFakeButtonEvent(display, FLAG_BUTTON, True, CurrentTime);
   if (p.hold_ms > 0) {
      XFlush(display);
      c.pressed = Clock::now();
      if (p.drift) {
         watch_until(press + ms_duration(p.hold_ms / 2.0));
         move_to(++px, py);
      }
      watch_until(press + std::chrono::milliseconds(p.hold_ms));
   }
   XTestFakeButtonEvent(display, FLAG_BUTTON, False, CurrentTime);
   XFlush(display);
   c.released = Clock::now();
   if (p.hold_ms == 0)
      c.pressed = c.released;
   return c.released;
}

// give_pattern: the clicks, one after another at the pattern's pace, then
// a wait for the pictures still to come.
void give_pattern(const Pattern &p, int count)
{
   clicks.clear();
   unseen_from = 0;
   for (int i = 0; i < count; i++)
      clicks.push_back({i * CELL_STRIDE % CELLS, {}, {}, -1});
   int px = SIDE - 1, py = SIDE - 1;  // where sync_pointer leaves it
   Clock::time_point start = Clock::now();
   for (Click &c : clicks) {
      Clock::time_point released = give_click(c, p, start, px, py);
      if (p.gap_ms >= 0) {
         start = released + std::chrono::milliseconds(p.gap_ms);
      } else {
         watch_until(released + std::chrono::milliseconds(LONE_WAIT_MS), &c);
         start = Clock::now() + std::chrono::milliseconds(SETTLE_MS);
      }
   }
   Clock::time_point last = Clock::now() + std::chrono::milliseconds(LAST_WAIT_MS);
   while (unseen_from < clicks.size() && Clock::now() < last)
      watch_until(last, &clicks[unseen_from]);
}

double median(const Outcome &o) { return percentile(o.ms, 0.5); }
double p90(const Outcome &o) { return percentile(o.ms, 0.9); }

Outcome outcome()
{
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

// clear_screen: blanks where the last program's window was, so that the
// next one's first picture is its own.
void clear_screen()
{
   XFillRectangle(display, DefaultRootWindow(display), DefaultGC(display, 0), 0, 0, SIDE, SIDE);
   XSync(display, False);
}

bool shows(int x, int y, int r, int g, int b, int timeout_ms)
{
   return spin_until([&] { return is(raw(display, x, y), r, g, b); }, timeout_ms);
}

// measure: the program started afresh, brought to a board the pointer
// and the library agree on, given the pattern, ended.
Outcome measure(const XServer &x, const Program &program, const Pattern &p, int count)
{
   std::vector<std::string> env = {"DISPLAY=" + x.name, "ALLEGRO=" + config_dir("XWIN"),
                                   "LD_PRELOAD", "FAKETIME"};
   std::unique_ptr<GameRun> run(new GameRun(env, {}, program.path));
   if (!shows(5, 5, 0, 64, 0, 20000)) {
      fprintf(stderr, "%s showed no first picture: %s\n", program.path.c_str(),
              run->error_output().c_str());
      exit(1);
   }
   if (program.path == XLIB_LIMIT_BIN) {
      // A bare X program has no start-up pointer of the library's to wait
      // out: the pointer goes where sync_pointer leaves it.
      move_pointer(display, 0, 0);
      move_pointer(display, SIDE - 1, SIDE - 1);
   } else {
      sync_pointer(display);
   }
   if (program.is_game) {
      hold_key(display, "space");
      if (!shows(10, 10, 128, 128, 128, 5000)) {
         fprintf(stderr, "%s showed no board after a key\n", program.path.c_str());
         exit(1);
      }
   }
   XSync(display, True);  // no word of changes before the first click
   give_pattern(p, count);
   run.reset();
   clear_screen();
   return outcome();
}

// start_watching: the server's word of every change to the screen, and
// the memory the window's pixels are read into.
void start_watching()
{
   int event_base, error_base;
   if (!XDamageQueryExtension(display, &event_base, &error_base) || !XShmQueryExtension(display)) {
      fprintf(stderr, "the X server has no DAMAGE or MIT-SHM extension\n");
      exit(1);
   }
   damage_events = event_base;
   XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
   shot = XShmCreateImage(display, DefaultVisual(display, 0), DefaultDepth(display, 0), ZPixmap,
                          nullptr, &shot_memory, SIDE, SIDE);
   shot_memory.shmid = shmget(IPC_PRIVATE, shot->bytes_per_line * shot->height, IPC_CREAT | 0600);
   shot_memory.shmaddr = shot->data = static_cast<char *>(shmat(shot_memory.shmid, nullptr, 0));
   shot_memory.readOnly = False;
   XShmAttach(display, &shot_memory);
   XSync(display, False);
   shmctl(shot_memory.shmid, IPC_RMID, nullptr);  // gone once both sides let go
}

Program named(std::string word)
{
   bool floor = word.rfind("floor:", 0) == 0;
   if (floor)
      word = word.substr(6);
   struct stat st;
   std::string path = word;
   if (stat(word.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      path = word + "/quarryfuse";
   if (access(path.c_str(), X_OK) != 0) {
      fprintf(stderr, "hand_bench: no program %s\n", path.c_str());
      exit(2);
   }
   return {word, path, !floor};
}

void print_cell(const Outcome &o)
{
   if (o.ms.empty())
      printf(" | none seen");
   else
      printf(" | %.1f / %.1f / %.1f", median(o), p90(o),
             *std::max_element(o.ms.begin(), o.ms.end()));
   if (o.lost > 0)
      printf(", %d lost", o.lost);
}

void print_ms(const char *before, double ms)
{
   if (ms < 0)
      printf("%s-", before);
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

void print_table(const std::vector<Program> &programs,
                 const std::vector<std::vector<Outcome>> &outcomes, int count)
{
   printf("Release to the first picture with the flag, %d clicks each: median / 90th "
          "percentile / maximum (ms), and the clicks never seen\n\n",
          count);
   print_table_head(columns({"hand pattern", "presses a second"}, programs));
   for (size_t r = 0; r < chosen.size(); r++) {
      printf("| %s | %.1f", chosen[r].name, outcomes[r][0].per_second);
      for (const Outcome &o : outcomes[r])
         print_cell(o);
      printf(" |\n");
   }
   if (std::none_of(chosen.begin(), chosen.end(), [](const Pattern &p) { return p.gap_ms >= 0; }))
      return;
   printf("\nSeries: the first click's wait and the last one's (ms)\n\n");
   print_table_head(columns({"hand pattern"}, programs));
   for (size_t r = 0; r < chosen.size(); r++) {
      if (chosen[r].gap_ms < 0)
         continue;
      printf("| %s", chosen[r].name);
      for (const Outcome &o : outcomes[r]) {
         print_ms(" | ", o.first_ms);
         print_ms(", ", o.last_ms);
      }
      printf(" |\n");
   }
}

// misses: why the pattern misses the goals, or nothing. The floor is the
// first program.
std::string misses(const Pattern &p, const Outcome &o, const Outcome &floor)
{
   char why[200] = "";
   if (o.lost > 0)
      snprintf(why, sizeof why, "%d lost", o.lost);
   else if (median(o) > GOAL_MEDIAN_MS || p90(o) > GOAL_P90_MS)
      snprintf(why, sizeof why, "median %.1f ms, 90th percentile %.1f ms", median(o), p90(o));
   else if (!floor.ms.empty() && median(o) > median(floor))
      snprintf(why, sizeof why, "median %.1f ms, the floor's %.1f ms", median(o), median(floor));
   else if (p.gap_ms >= 0 && o.last_ms > std::max(o.first_ms, GOAL_P90_MS))
      snprintf(why, sizeof why, "the last click %.1f ms, the first %.1f ms", o.last_ms,
               o.first_ms);
   return why;
}

void print_goals(const std::vector<Program> &programs,
                 const std::vector<std::vector<Outcome>> &outcomes)
{
   printf("\nGoals, every pattern: within %.0f ms of the release at the median and %.0f ms at "
          "the 90th percentile, none lost, a median no slower than the floor's, and a series' "
          "last click no later than its first (or than %.0f ms)\n",
          GOAL_MEDIAN_MS, GOAL_P90_MS, GOAL_P90_MS);
   for (size_t c = 0; c < programs.size(); c++) {
      if (!programs[c].is_game)
         continue;
      int missed = 0;
      std::string list;
      for (size_t r = 0; r < chosen.size(); r++) {
         std::string why = misses(chosen[r], outcomes[r][c], outcomes[r][0]);
         if (!why.empty()) {
            missed++;
            list += "\n  " + std::string(chosen[r].name) + ": " + why;
         }
      }
      printf("%s: %s%s\n", programs[c].label.c_str(),
             missed == 0 ? "all met" : ("missed in " + std::to_string(missed) + " of " +
                                       std::to_string(chosen.size()) + " patterns").c_str(),
             list.c_str());
   }
}

void write_csv(const std::string &path, const std::vector<Program> &programs,
               const std::vector<std::vector<Outcome>> &outcomes)
{
   std::ofstream csv(path);
   csv << "pattern,program,latency_ms\n";
   for (size_t r = 0; r < chosen.size(); r++)
      for (size_t c = 0; c < programs.size(); c++)
         for (double v : outcomes[r][c].ms)
            csv << '"' << chosen[r].name << "\",\"" << programs[c].label << "\"," << v << "\n";
}

}  // namespace

int main(int argc, char **argv)
{
   int count = DEFAULT_CLICKS;
   std::string csv, only;
   std::vector<Program> programs = {{"floor on Debian's library", DEBIAN_FLOOR_BIN, false},
                                    {"this build", QUARRYFUSE_BIN, true},
                                    {"bare X program", XLIB_LIMIT_BIN, false}};
   for (int i = 1; i < argc; i++) {
      std::string word = argv[i];
      if (word == "--csv" && i + 1 < argc)
         csv = argv[++i];
      else if (word == "--pattern" && i + 1 < argc)
         only = argv[++i];
      else if (i == 1 && word.find_first_not_of("0123456789") == std::string::npos)
         count = std::clamp(atoi(argv[i]), 1, CELLS);
      else
         programs.push_back(named(word));
   }
   for (const Pattern &p : PATTERNS)
      if (std::string(p.name).find(only) != std::string::npos)
         chosen.push_back(p);
   if (chosen.empty()) {
      fprintf(stderr, "no hand pattern's name holds \"%s\"\n", only.c_str());
      return 2;
   }
   unsigned seed = std::random_device()();
   random_source.seed(seed);

   XServer x(16);
   display = x.display;
   start_watching();
   // Each pattern to every program in turn, the order turned about from one
   // pattern to the next, so that a slow spell of the machine meets all.
   std::vector<std::vector<Outcome>> outcomes(chosen.size(),
                                              std::vector<Outcome>(programs.size()));
   for (size_t r = 0; r < chosen.size(); r++)
      for (size_t k = 0; k < programs.size(); k++) {
         size_t c = r % 2 == 0 ? k : programs.size() - 1 - k;
         outcomes[r][c] = measure(x, programs[c], chosen[r], count);
         fprintf(stderr, "%s, %s: %zu seen\n", chosen[r].name, programs[c].label.c_str(),
                 outcomes[r][c].ms.size());
      }
   print_table(programs, outcomes, count);
   print_goals(programs, outcomes);
   printf("\nthe random delays' seed: %u\n", seed);
   if (!csv.empty())
      write_csv(csv, programs, outcomes);
   return 0;
}
