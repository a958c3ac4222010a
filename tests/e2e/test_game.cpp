// The real game binary in a real X server, played with real input and
// checked pixel by pixel against the rules model and reference pictures.
//
// The server runs at 16 bits, so the window's pixels are exactly the
// game's 16-bit colours. The game's clock is fixed from outside, so its
// seed, and with it every board of the run, is known to the test.
// QUARRYFUSE_SCREENSHOTS=dir makes the scenarios save PNGs of what they see.

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include <allegro.h>
#include <gtest/gtest.h>

#include "board.h"
#include "bursts.h"
#include "model.h"
#include "pressrule.h"
#include "reference.h"
#include "runs.h"
#include "support.h"
#include "xsession.h"

#include <X11/extensions/XTest.h>

namespace {

class Session : public ::testing::Test {
protected:
   // start: server_options are more words for the X server's command line.
   void start(long seed = FIXED_TIME, const std::vector<std::string> &server_options = {})
   {
      runs = runs_from(seed);
      boards = runs[0];
      model = boards[0];
      server = std::make_unique<XServer>(16, "640x480", server_options);
      d = server->display;
      run = std::make_unique<GameRun>(game_env(*server, "XWIN", seed));
      expect_screen(title_frame(), "the title", 10000);
      sync_pointer(d);  // and parks it
   }

   int mismatches(const Frame &want, std::string *first = nullptr)
   {
      return differences(grab_window(d), want, PARKED, first);
   }

   // expect_screen: waits, within a bound, for the window to show the frame.
   void expect_screen(const Frame &want, const std::string &what, int timeout_ms = 5000)
   {
      if (wait_for([&] { return mismatches(want) == 0; }, timeout_ms))
         return;
      std::string first;
      int wrong = mismatches(want, &first);
      if (!model.lost() && !model.won() && same(grab_window(d).at(0, 0), Rgb8{0, 0, 0}))
         FAIL() << "the game shows a mesh where the model has none: the test's "
                   "board is not the game's, so the harness is wrong (" << what << ")";
      FAIL() << what << ": " << wrong << " pixels differ; first " << first;
   }

   void shot(const char *name)
   {
      if (const char *dir = getenv("QUARRYFUSE_SCREENSHOTS"))
         save_png(*server, std::string(dir) + "/" + name + ".png");
   }

   void click(int cx, int cy, int button)
   {
      move_pointer(d, cx * 20 + 10, cy * 20 + 10);
      hold_button(d, button);
      move_pointer(d, PARK, PARK);
   }

   // first_left: the first click of the first game, on a telling cell; what
   // it opens names the seed the game took, and from then on the model is
   // that run's.
   void first_left(int cx, int cy)
   {
      ASSERT_TRUE(telling(runs, cy * 20 + cx)) << "cell " << cx << "," << cy;
      click(cx, cy, 1);
      size_t seen = shown_picture(first_pictures(runs, cy * 20 + cx),
                                  [&](const Frame &f) { return mismatches(f) == 0; });
      ASSERT_LT(seen, runs.size()) << "no board of the possible seeds matches the window";
      boards = runs[seen];
      model = boards[0];
      model.left(cx, cy);
   }

   // left, other: a click on the game and the same on the model.
   void left(int cx, int cy)
   {
      click(cx, cy, 1);
      model.left(cx, cy);
   }
   void other(int cx, int cy, int button = 3)
   {
      click(cx, cy, button);
      model.other(cx, cy);
   }

   // first_left_telling: the first click of the first game on the first
   // telling cell.
   void first_left_telling()
   {
      auto [x, y] = find([&](int, int, int i) { return telling(runs, i); });
      first_left(x, y);
   }

   int pointer_pixels(const Frame &want) { return ::pointer_pixels(grab_window(d), want, fields); }

   void start_play()
   {
      hold_key(d, "space");
      expect_screen(frame_of(model, false), "a covered board");
   }

   // find: the first cell of the model that meets the condition.
   template <typename F> std::pair<int, int> find(F condition)
   {
      for (int i = 0; i < CELL_COUNT; i++)
         if (condition(i % BOARD_SIZE, i / BOARD_SIZE, i))
            return {i % BOARD_SIZE, i / BOARD_SIZE};
      ADD_FAILURE() << "no such cell on this board";
      return {0, 0};
   }

   void quit_with_escape()
   {
      hold_key(d, "Escape", 150);
      EXPECT_EQ(run->wait_status(5000), 0) << run->error_output();
   }

   std::vector<Boards> runs;  // by the second the clock had at the seeding
   Boards boards;             // the games of the run, once known
   Model model;
   std::unique_ptr<XServer> server;
   Display *d = nullptr;
   std::unique_ptr<GameRun> run;
};

TEST(Game, WithoutADisplayItSaysSoAndExitsWithOne)
{
   GameRun run({"DISPLAY"});
   EXPECT_EQ(run.wait_status(10000), 1);
   EXPECT_NE(run.error_output().find("DISPLAY"), std::string::npos) << run.error_output();
}

TEST(Game, WithNoModeAtAnyDepthItSaysSoAndExitsWithOne)
{
   XServer x;
   GameRun run({"DISPLAY=" + x.name, "ALLEGRO=" + config_dir("DGA2")});
   EXPECT_EQ(run.wait_status(10000), 1);
   std::string err = run.error_output();
   EXPECT_NE(err.find("no 400 x 400 display"), std::string::npos) << err;
   EXPECT_NE(err.find("DGA"), std::string::npos) << err;  // the library's reason
}

// On an ordinary 24-bit desktop the game converts its 16-bit picture.
TEST(Game, PlaysOnATwentyFourBitDisplay)
{
   std::vector<Boards> runs = runs_from(FIXED_TIME);
   Model m = runs[0][0];
   XServer x;
   Display *d = x.display;
   GameRun run(game_env(x, "XWIN"));
   ASSERT_TRUE(wait_for([&] {
      return near(pixel_at(d, 5, 5), {0, 64, 0}) && near(pixel_at(d, 190, 290), {40, 40, 40});
   }, 10000)) << run.error_output();
   // The depth the game took shows here: at 16 bits every colour arrives
   // as its 16-bit pixel expanded, at 32 bits exactly as asked.
   Frame title = title_frame();
   Grab g = grab_window_24(d);
   int wrong = 0, first = -1;
   for (int i = 0; i < FRAME_SIDE * FRAME_SIDE; i++)
      if (!same(g.fields[i], expanded(title[i])) && wrong++ == 0)
         first = i;
   EXPECT_EQ(wrong, 0) << "title pixels that are not a 16-bit game's; the first at "
                       << first % FRAME_SIDE << "," << first / FRAME_SIDE << " is "
                       << g.fields[first].r << "/" << g.fields[first].g << "/"
                       << g.fields[first].b << ", not " << expanded(title[first]).r << "/"
                       << expanded(title[first]).g << "/" << expanded(title[first]).b;
   sync_pointer(d);
   hold_key(d, "space");
   ASSERT_TRUE(wait_for([&] { return near(pixel_at(d, 10, 10), {128, 128, 128}); }));
   int cell = 0;
   while (!safe_in_all(runs, cell) || m.count(cell % 20, cell / 20) == 0)
      cell++;
   move_pointer(d, cell % 20 * 20 + 10, cell / 20 * 20 + 10);
   hold_button(d, 1);
   move_pointer(d, PARK, PARK);
   EXPECT_TRUE(wait_for([&] {
      return near(pixel_at(d, cell % 20 * 20 + 2, cell / 20 * 20 + 17), {64, 64, 64});
   })) << "cell " << cell << " did not open";
   hold_key(d, "Escape", 150);
   EXPECT_EQ(run.wait_status(5000), 0);
}

// The library draws its pointer into the window, in black and white. The
// game shows it in play only: hidden for the whole title wait, and from the
// wipe to the end of the end screen's wait.
TEST_F(Session, PointerShowsInPlayAndNowhereElse)
{
   start();
   struct Row {
      const char *screen;
      std::function<void()> reach;
      std::function<Frame()> picture;
      bool visible;
   };
   const Row rows[] = {
      {"the title", [] {}, [] { return title_frame(); }, false},
      {"the board in play", [&] { start_play(); }, [&] { return frame_of(model, false); }, true},
      {"the board after a click",
       [&] { first_left_telling(); }, [&] { return frame_of(model, false); }, true},
      {"the end screen",
       [&] {
          auto [mx, my] = find([&](int, int, int i) { return model.mine[i]; });
          left(mx, my);
       },
       [&] { return end_frame(model); }, false},
      {"the next title", [&] { hold_key(d, "space"); }, [] { return title_frame(); }, false},
      {"the next game's board",
       [&] {
          model = boards[1];
          start_play();
       },
       [&] { return frame_of(model, false); }, true},
   };
   for (const Row &row : rows) {
      SCOPED_TRACE(row.screen);
      row.reach();
      Frame want = row.picture();
      expect_screen(want, row.screen);
      move_pointer(d, PROBE_X, PROBE_Y);
      if (row.visible) {
         EXPECT_TRUE(wait_for([&] { return pointer_pixels(want) >= POINTER_SEEN; }))
            << "no pointer where the pointer is: " << pointer_pixels(want) << " pixels";
      } else {
         // The library draws its pointer as it hands the move on: once it
         // has, a pointer shown would be on the screen.
         ASSERT_TRUE(wait_input_read(d)) << "the game's library did not read the move";
         EXPECT_EQ(mismatches(want), 0) << "something is drawn over the picture: "
                                        << pointer_pixels(want) << " pointer pixels";
      }
      move_pointer(d, PARK, PARK);
   }
   quit_with_escape();
}

// Clicks do nothing on the title: once the game has been handed them and
// had the time to read them, the title still stands, and the key that ends
// it shows a board that neither opened nor flagged anything.
TEST_F(Session, TitleWaitsForAKeyThenShowsACoveredBoard)
{
   start();
   shot("title");
   click(10, 10, 1);
   click(3, 4, 3);
   ASSERT_TRUE(wait_input_seen(d, run->pid, 4, PRESS_SEEN_US))
      << "the game was not handed the clicks";
   std::string first;
   EXPECT_EQ(mismatches(title_frame(), &first), 0) << "the title after two clicks: " << first;
   start_play();
   first_left_telling();
   quit_with_escape();
}

// corner_touch: a blank cell of the board that touches another blank cell
// only at a corner, that one's region apart from its own, or -1.
int corner_touch(const Model &board)
{
   for (int y = 0; y < 19; y++)
      for (int x = 0; x < 20; x++)
         for (int dx : {-1, 1}) {
            int ox = x + dx, oy = y + 1;
            if (ox < 0 || ox > 19)
               continue;
            Model m = board;
            if (m.mine[y * 20 + x] || m.mine[oy * 20 + ox] || m.count(x, y) || m.count(ox, oy) ||
                !m.count(ox, y) || !m.count(x, oy))
               continue;
            m.left(x, y);
            Model other = board;
            other.left(ox, oy);
            bool apart = false;  // the other region reaches cells this one does not
            for (int i = 0; i < CELL_COUNT; i++)
               apart |= other.open[i] && !m.open[i];
            if (apart && !m.won())
               return y * 20 + x;
         }
   return -1;
}

TEST_F(Session, RevealsAndFlagsAsAPlayerClicks)
{
   // A board where the blank region clicked touches another only at a
   // corner: the ring opens the corner cell, but no flood may go on from it.
   long seed = FIXED_TIME;
   for (;; seed++) {
      int blank = corner_touch(boards_of_run(seed, 1)[0]);
      if (blank >= 0 && telling(runs_from(seed), blank))
         break;
   }
   start(seed);
   start_play();
   int blank = corner_touch(model);
   first_left(blank % 20, blank / 20);
   auto covered_numbered = [&](int x, int y, int i) {
      return !model.mine[i] && !model.open[i] && !model.flag[i] && model.count(x, y) > 0 &&
             x < 19 && y < 19;
   };
   auto [nx, ny] = find(covered_numbered);
   left(nx, ny);
   expect_screen(frame_of(model, false), "a single numbered cell");

   // Pressed on one cell and let go over the next: no click. The flag that
   // follows shows that the first did nothing.
   auto [ax, ay] = find(covered_numbered);
   move_pointer(d, ax * 20 + 10, ay * 20 + 10);
   set_button(d, 1, true);
   move_pointer(d, ax * 20 + 30, ay * 20 + 10);
   set_button(d, 1, false);
   move_pointer(d, PARK, PARK);
   auto [fx, fy] = find([&](int, int, int i) { return !model.open[i] && !model.flag[i]; });
   other(fx, fy, 3);
   expect_screen(frame_of(model, false), "a release over another cell, then a right click");

   // Away and back with the button held: the click counts.
   move_pointer(d, ax * 20 + 10, ay * 20 + 10);
   set_button(d, 1, true);
   move_pointer(d, ax * 20 + 30, ay * 20 + 30);
   move_pointer(d, ax * 20 + 2, ay * 20 + 17);
   set_button(d, 1, false);
   move_pointer(d, PARK, PARK);
   model.left(ax, ay);
   expect_screen(frame_of(model, false), "a press, away and back");

   auto [mx, my] = find([&](int, int, int i) { return !model.open[i] && !model.flag[i]; });
   other(mx, my, 2);  // the middle button
   expect_screen(frame_of(model, false), "a middle click");
   other(nx, ny, 3);  // an open numbered cell turns green, its number gone
   expect_screen(frame_of(model, false), "a right click on an open number");
   shot("playing");
   quit_with_escape();
}

TEST_F(Session, WinShowsEveryMineThenTheNextGameFollows)
{
   start();
   start_play();
   first_left_telling();
   while (!model.won()) {
      auto [cx, cy] = next_safe(model);
      left(cx, cy);
      if (!model.won())
         expect_screen(frame_of(model, false), "the board being cleared");
   }
   expect_screen(end_frame(model), "the won end screen");
   shot("won");
   hold_key(d, "space");
   expect_screen(title_frame(), "the next title");
   model = boards[1];
   start_play();
   auto [bx, by] = find([&](int x, int y, int i) { return !model.mine[i] && model.count(x, y) == 0; });
   left(bx, by);
   expect_screen(frame_of(model, false), "the second board, as the seed lays it");
   quit_with_escape();
}

TEST_F(Session, MineHitShowsEveryMineAndEscapeOnlyEndsTheEndScreen)
{
   start();
   start_play();
   first_left_telling();
   auto [fx, fy] = find([&](int, int, int i) { return model.mine[i]; });
   other(fx, fy);  // a flagged mine is shown as a mine at the end
   auto [mx, my] = find([&](int, int, int i) { return model.mine[i] && !model.flag[i]; });
   left(mx, my);
   ASSERT_TRUE(model.lost());
   expect_screen(end_frame(model), "the lost end screen");
   shot("lost");
   hold_key(d, "Escape", 150);
   expect_screen(title_frame(), "the next title after Escape on the end screen");
   EXPECT_EQ(run->wait_status(0), -1) << "Escape on the end screen ended the game";
   model = boards[1];
   start_play();
   quit_with_escape();
}

constexpr int END_STAGE = WIPE_STEPS + 1;  // the end screen, after the wipe's last step
constexpr long SPELL_NS = 1000000;         // the game's run between two looks, of its own time
constexpr int WIPE_TIMEOUT_MS = 30000;

// processor_ns: the processor time a process has had, all its threads.
long long processor_ns(pid_t pid)
{
   clockid_t clock;
   timespec t;
   if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
      return -1;
   return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// spell: lets the stopped game run until it has had a spell of the
// processor, however long a busy machine takes to give it that, and stops
// it again; false if it ended.
bool spell(GameRun &run)
{
   constexpr int LOOK_US = 100;  // between two looks at the game's time
   long long from = processor_ns(run.pid);
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WIPE_TIMEOUT_MS);
   run.resume();
   for (long long now = from; now >= 0 && now - from < SPELL_NS;) {
      if (std::chrono::steady_clock::now() > deadline)
         break;
      usleep(LOOK_US);
      now = processor_ns(run.pid);
   }
   return run.stop();
}

// The pictures the end of a game goes through: the board before the
// deciding click and the last board frame, both perhaps with the pointer
// over the clicked cell; the last frame under the wipe's steps; the end
// screen.
struct Ending {
   Frame before, last, end;
   Box pointer;
};

// row_fits: whether row y of the grab is that row of the last board frame
// under so many of the wipe's steps, or with none of them, of the board
// before the click; first, if given, describes the first pixel that is not.
bool row_fits(const Grab &g, int y, int steps, const Ending &e, std::string *first = nullptr)
{
   auto fits = [&](auto want, bool skip_pointer) {
      for (int x = 0; x < FRAME_SIDE; x++) {
         Rgb8 w = fields(want(x)), seen = g.at(x, y);
         if (same(w, seen) || (skip_pointer && e.pointer.holds(x, y)))
            continue;
         if (first)
            *first = wrong_pixel(x, y, seen, w);
         return false;
      }
      return true;
   };
   if (steps == 0 && fits([&](int x) { return e.before[y * FRAME_SIDE + x]; }, true))
      return true;
   return fits([&](int x) { return wiped(e.last, steps, x, y); }, steps == 0);
}

// row_steps: the wipe's steps that odd row y, which every step's line
// crosses, shows: its black even pixels from the left, if the rest of the
// row fits that; -1 if it does not.
int row_steps(const Grab &g, int y, const Ending &e, std::string *why)
{
   int steps = 0;
   while (steps < WIPE_STEPS && same(g.at(2 * steps, y), {0, 0, 0}))
      steps++;
   return row_fits(g, y, steps, e, why) ? steps : -1;
}

// picture_stages: the stage of each odd row of a picture, top to bottom:
// END_STAGE for every row of the end screen, else the wipe's steps, once
// every row has been found to fit, the even rows the steps of an odd row
// next to them; else why not.
std::vector<int> picture_stages(const Grab &g, const Ending &e, std::string *why)
{
   if (differences(g, e.end, NOWHERE) == 0)
      return std::vector<int>(FRAME_SIDE / 2, END_STAGE);
   std::vector<int> stages;
   for (int y = 1; y < FRAME_SIDE; y += 2) {
      std::string first;
      int stage = row_steps(g, y, e, &first);
      if (stage < 0) {
         *why = "row " + std::to_string(y) + " is no stage of the wipe (" + first + ")";
         return {};
      }
      stages.push_back(stage);
   }
   for (int y = 0; y < FRAME_SIDE; y += 2) {
      int below = stages[y / 2], above = y > 0 ? stages[y / 2 - 1] : below;
      std::string first;
      if (!row_fits(g, y, below, e, &first) && !row_fits(g, y, above, e)) {
         *why = "row " + std::to_string(y) + " fits neither row beside it (" + first + ")";
         return {};
      }
   }
   return stages;
}

// summary: a picture's stage, "top/bottom" where the copy to the window
// had reached only part of it, "end" for the end screen.
std::string summary(const std::vector<int> &stages)
{
   auto name = [](int stage) {
      return stage == END_STAGE ? std::string("end") : std::to_string(stage);
   };
   if (stages.front() == stages.back())
      return name(stages.front());
   return name(stages.front()) + "/" + name(stages.back());
}

// trail: the pictures' summaries in order, repeats counted.
std::string trail(const std::vector<std::string> &summaries)
{
   std::string text;
   for (size_t i = 0; i < summaries.size();) {
      size_t j = i;
      while (j < summaries.size() && summaries[j] == summaries[i])
         j++;
      text += (i ? ", " : "") + summaries[i] + (j - i > 1 ? " x" + std::to_string(j - i) : "");
      i = j;
   }
   return text;
}

// The end screen's wipe as it reaches the window: from the last board
// frame, pictures that only ever add lines, at least one of them with the
// mesh part-way over the board, then the whole mesh with the result.
// Without the server's shared memory each copy the game makes reaches the
// window as a picture of its own, sent in bands from the top down, so a
// picture may show one step in its upper rows and the step before below.
// From just before the deciding release the game is held stopped but for
// short spells, and the window is read between them: however busy the
// machine, the mesh cannot close unseen.
TEST_F(Session, WipeClosesTheMeshOverTheLastBoardFrame)
{
   start(FIXED_TIME, {"-extension", "MIT-SHM"});
   start_play();
   first_left_telling();
   auto [mx, my] = find([&](int, int, int i) { return model.mine[i]; });
   Ending e;
   e.before = frame_of(model, false);
   model.left(mx, my);
   e.last = frame_of(model, true);
   e.end = end_frame(model);
   // Until the wipe hides it, the pointer shows over the mine; its picture
   // starts a pixel above and left of its point.
   int px = mx * 20 + 10, py = my * 20 + 10;
   e.pointer = {px - 1, py - 1, px + POINTER_W, py + POINTER_H};
   // The press is made while the game runs, and handed on by its library
   // with the pointer over the mine; only the release waits for the game
   // to be stopped.
   move_pointer(d, px, py);
   ASSERT_TRUE(wait_for([&] { return differences(grab_window(d), e.before, PARKED) > 0; }))
      << "no pointer over the mine";
   set_button(d, 1, true);
   ASSERT_TRUE(wait_input_read(d)) << "the game's library did not read the press";
   ASSERT_TRUE(run->stop()) << run->error_output();
   set_button(d, 1, false);

   std::vector<int> seen(FRAME_SIDE / 2, 0);  // each odd row's stage so far
   std::vector<std::string> summaries;
   bool part_way = false;
   auto started = std::chrono::steady_clock::now();
   while (seen.front() != END_STAGE) {
      ASSERT_LT(std::chrono::steady_clock::now() - started,
                std::chrono::milliseconds(WIPE_TIMEOUT_MS))
         << "no end screen; the pictures' stages: " << trail(summaries)
         << (differences(grab_window(d), e.before, e.pointer) == 0
                ? "; the board before the click stands: the click was not seen"
                : "");
      std::string why;
      std::vector<int> stages = picture_stages(grab_window(d), e, &why);
      std::string heading = "picture " + std::to_string(summaries.size() + 1) + " after " +
                            trail(summaries) + ": ";
      ASSERT_FALSE(stages.empty()) << heading << why;
      ASSERT_TRUE(std::is_sorted(stages.rbegin(), stages.rend()) &&
                  stages.front() - stages.back() <= 1)
         << heading << "not one copy reaching the window from the top down: " << summary(stages);
      for (size_t i = 0; i < stages.size(); i++)
         ASSERT_GE(stages[i], seen[i]) << heading << "row " << 2 * i + 1 << " lost lines";
      seen = stages;
      summaries.push_back(summary(stages));
      part_way |= stages.back() > 0 && stages.front() < WIPE_STEPS;
      ASSERT_TRUE(spell(*run)) << "the game ended: " << run->error_output();
   }
   run->resume();
   EXPECT_TRUE(part_way) << "no picture showed the mesh part-way over the board; "
                         << "the pictures' stages: " << trail(summaries);
}

TEST_F(Session, KeyPressedDuringPlayEndsTheEndScreenAtOnce)
{
   start();
   start_play();
   hold_key(d, "a");  // not acted on in play: it waits in the key buffer
   first_left_telling();
   auto [mx, my] = find([&](int, int, int i) { return model.mine[i]; });
   left(mx, my);
   expect_screen(title_frame(), "the next title, without a key");
   EXPECT_EQ(run->wait_status(0), -1);
}

// Escape may still be down at the first pass of play, or not; either the
// game ends or the board comes, but the title never stays.
TEST_F(Session, EscapeOnTheTitleEndsTheTitle)
{
   start();
   hold_key(d, "Escape", 150);
   int status = -1;
   bool moved_on = wait_for([&] {
      status = run->wait_status(0);
      return status == 0 || mismatches(frame_of(model, false)) == 0;
   });
   EXPECT_TRUE(moved_on) << "the title stayed after Escape";
   if (status != 0)
      quit_with_escape();
}

// Presses and releases given together, as a touchpad's tap, a remote
// desktop or an accessibility tool gives them, with nothing between them:
// each is seen by the game, where it happened.
TEST_F(Session, PressesGivenTogetherAreEachSeenWhereTheyHappened)
{
   auto to = [&](int cx, int cy) { XTestFakeMotionEvent(d, 0, cx * 20 + 10, cy * 20 + 10, CurrentTime); };
   auto at_rest_on = [&](int cx, int cy) {
      to(cx, cy);
      XSync(d, False);
      usleep(30000);  // as a finger rests on a touchpad before its tap
   };
   auto openable = [&](int, int, int i) {
      return !model.mine[i] && !model.open[i] && !model.flag[i] && model.count(i % 20, i / 20) > 0;
   };

   start();
   tap_key(d, "space");
   XSync(d, False);
   expect_screen(frame_of(model, false), "a covered board after a quick Space");

   first_left_telling();
   ASSERT_FALSE(HasFatalFailure());

   // Ten quick right clicks on every other covered cell.
   for (int i = 0, flags = 0; i < CELL_COUNT && flags < 10; i += 2) {
      if (model.open[i])
         continue;
      at_rest_on(i % 20, i / 20);
      tap_button(d, 3);
      XSync(d, False);
      model.other(i % 20, i / 20);
      flags++;
   }
   move_pointer(d, PARK, PARK);
   expect_screen(frame_of(model, false), "ten quick right clicks, ten flags");

   // Let go and moved on at once to the next cell: the click is the cell
   // it was let go over.
   auto [ax, ay] = find(openable);
   at_rest_on(ax, ay);
   tap_button(d, 1);
   to(ax == 19 ? ax - 1 : ax + 1, ay);
   XSync(d, False);
   model.left(ax, ay);
   move_pointer(d, PARK, PARK);
   expect_screen(frame_of(model, false), "a quick click moved on at once");

   // Two quick clicks on two cells, the second right after the first.
   auto [bx, by] = find(openable);
   model.left(bx, by);
   auto [cx, cy] = find(openable);
   at_rest_on(bx, by);
   tap_button(d, 1);
   to(cx, cy);
   tap_button(d, 1);
   XSync(d, False);
   model.left(cx, cy);
   move_pointer(d, PARK, PARK);
   expect_screen(frame_of(model, false), "two quick clicks on two cells");

   tap_key(d, "Escape");
   XSync(d, False);
   EXPECT_EQ(run->wait_status(5000), 0) << "a quick Escape did not end the game";
}

// A click on the title and the key that ends it, each press given with its
// release and all four together (a touchpad's tap, then a key at once): the
// click stays the title's, and the board of play opens nothing until the
// player's first click of play, which is the only one it shows.
TEST_F(Session, AClickGivenWithTheKeyThatEndsTheTitleStaysOnTheTitle)
{
   start();
   move_pointer(d, 3 * 20 + 10, 4 * 20 + 10);
   tap_button(d, 1);
   tap_key(d, "space");
   XSync(d, False);
   move_pointer(d, PARK, PARK);
   expect_screen(frame_of(model, false), "a covered board");
   other(15, 15);
   expect_screen(frame_of(model, false), "the board after one click of play, a flag");
   quit_with_escape();
}

// A hand's clicks: a glide of moves onto the cell, a short rest, a press,
// a pixel's drift halfway through the hold, the release, and on at once to
// the next cell, some fifteen clicks a second.
struct Hand {
   Display *d;
   std::mt19937 random{37};
   int x = PARK, y = PARK;

   void glide(int tx, int ty, int moves)
   {
      for (int m = 1; m <= moves; m++) {
         XTestFakeMotionEvent(d, 0, x + (tx - x) * m / moves, y + (ty - y) * m / moves,
                              CurrentTime);
         XFlush(d);
         usleep(GLIDE_STEP_US);
      }
      x = tx;
      y = ty;
   }
   void button(int b, bool down)
   {
      XTestFakeButtonEvent(d, b, down, CurrentTime);
      XFlush(d);
   }
   // click: around the cell's middle, the drift toward it; between and
   // between_hold run before the press and halfway through the hold.
   void click(int cx, int cy, int b, const std::function<void()> &before = [] {},
              const std::function<void()> &halfway = [] {})
   {
      std::uniform_int_distribution<int> off(2, 17), rest(1000, 6000);
      int tx = cx * 20 + off(random), ty = cy * 20 + off(random);
      glide(tx, ty, 4);
      usleep(rest(random));
      before();
      button(b, true);
      usleep(HOLD_US / 2);
      halfway();
      glide(tx + (tx % 20 < 10 ? 1 : -1), ty, 1);
      usleep(HOLD_US / 2 - GLIDE_STEP_US);
      button(b, false);
   }
   static constexpr int GLIDE_STEP_US = 8000, HOLD_US = 30000;
};

// Twenty quick clicks, each drifting a pixel in its hold: every one flags
// its cell, and each is seen as the hand gave it, with nothing held back.
TEST_F(Session, QuickDriftingClicksFlagEveryCell)
{
   start();
   start_play();
   Hand hand{d};
   for (int i = 0; i < 20; i++) {
      int cell = (i * 47 + 3) % CELL_COUNT;
      hand.click(cell % 20, cell / 20, 3);
      model.other(cell % 20, cell / 20);
   }
   move_pointer(d, PARK, PARK);
   expect_screen(frame_of(model, false), "twenty quick drifting right clicks", 1000);
   quit_with_escape();
}

// The game held off the processor as clicks come: its main thread alone,
// on a core that a busy real-time process takes in bursts (the library's
// input thread free), or the whole process stopped for a moment before a
// press or in a hold. Each click still flags the cell it was made on.
TEST_F(Session, AGameHeldOffTheProcessorPairsEveryClickWithItsCell)
{
   enum Hold { MAIN_THREAD, WHOLE_PROCESS };
   for (Hold hold : {MAIN_THREAD, WHOLE_PROCESS}) {
      SCOPED_TRACE(hold == MAIN_THREAD ? "the main thread held in bursts" : "the game stopped");
      start();
      start_play();
      std::unique_ptr<Bursts> bursts;
      if (hold == MAIN_THREAD) {
         bursts = std::make_unique<Bursts>();
         if (!bursts->started)
            GTEST_SKIP() << "no real-time process can be started here (needs root)";
         ASSERT_TRUE(bursts->hold(run->pid));
      }
      Hand hand{d};
      for (int i = 0; i < 24; i++) {
         int cell = (i * 53 + 11) % CELL_COUNT;
         auto stop = [&] { ASSERT_TRUE(run->stop()) << run->error_output(); };
         auto stopped = [&](bool now) { return hold == WHOLE_PROCESS && i % 2 == now; };
         hand.click(cell % 20, cell / 20, 3, [&] { if (stopped(0)) stop(); },
                    [&] { if (stopped(1)) stop(); });
         if (hold == WHOLE_PROCESS) {
            usleep(20000);
            run->resume();
         }
         model.other(cell % 20, cell / 20);
      }
      move_pointer(d, PARK, PARK);
      expect_screen(frame_of(model, false), "clicks on a game held off the processor", 10000);
      bursts.reset();
      quit_with_escape();
   }
}

}  // namespace
