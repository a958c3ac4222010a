// The web build in real browsers, Chromium, Firefox and WebKit, played as a player
// plays it: real mouse and keyboard input through the browser, the canvas
// read back through the browser's own screenshots and checked pixel by
// pixel against the pictures the desktop game shows for the same boards.
//
// The game's clock is fixed from outside, as on the desktop, so the boards
// it lays are known; the web build's C library lays them with its own rand.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board.h"
#include "bursts.h"
#include "browser.h"
#include "model.h"
#include "reference.h"
#include "runs.h"

namespace {

constexpr int START_MS = 20000;   // browser, site and program
constexpr int PICTURE_MS = 5000;
constexpr int HOLD_MS = 80;       // well over the library's 10 ms input tick
constexpr int LATE_SECONDS = 30;  // how late a start a failure looks for

class WebPlay : public ::testing::Test {
protected:
   // begin: the browser, set up by the command given, then the site from a
   // host with the isolation headers, or without them ("plain").
   void begin(const char *name, const std::string &setup = "", const std::string &host = "isolate")
   {
      runs = runs_from(FIXED_TIME);
      boards = runs[0];
      model = boards[0];
      browser = std::make_unique<BrowserRun>(name, FIXED_TIME);
      if (!setup.empty())
         browser->command(setup);
      browser->command("open " + host);
   }

   int mismatches(const Frame &want, Box skip, std::string *first = nullptr)
   {
      return differences(browser->grab(), want, skip, first);
   }

   // expect_screen: waits, within a bound, for the canvas to show the frame
   // outside the box.
   void expect_screen(const Frame &want, const std::string &what, Box skip = PARKED,
                      int timeout_ms = PICTURE_MS)
   {
      if (wait_for([&] { return mismatches(want, skip) == 0; }, timeout_ms))
         return;
      std::string first;
      int wrong = mismatches(want, skip, &first);
      shoot();
      FAIL() << what << ": " << wrong << " pixels differ; first " << first;
   }

   // shoot: the whole browser window, where the run keeps its pictures.
   void shoot()
   {
      if (const char *dir = getenv("QUARRYFUSE_SCREENSHOTS"))
         browser->command("shot " + std::string(dir) + "/web-failure.png");
   }

   // no_seed_shown: a failure that tells a lost click (the covered board
   // still there), a late start (the board of a later second) and a wrong
   // picture (how far each possible board is) apart.
   void no_seed_shown(int i)
   {
      std::ostringstream why;
      why << "cell " << i << ": the covered board differs in "
          << mismatches(frame_of(runs[0][0], false), PARKED) << " pixels";
      std::vector<Frame> pictures = first_pictures(runs, i);
      for (size_t k = 0; k < pictures.size(); k++) {
         std::string first;
         why << "; second " << k << "'s board in " << mismatches(pictures[k], PARKED, &first)
             << ", first " << first;
      }
      for (int late = SEEDS; late < LATE_SECONDS; late++) {
         Model m = boards_of_run(FIXED_TIME + late, 1)[0];
         if (m.mine[i])
            continue;
         m.left(i % BOARD_SIZE, i / BOARD_SIZE);
         if (mismatches(frame_of(m, false), PARKED) == 0)
            why << "; it is the board of second " << late;
      }
      shoot();
      FAIL() << "no board of the possible seeds matches the canvas; " << why.str();
   }

   void park() { browser->command("move " + std::to_string(PARK) + " " + std::to_string(PARK)); }

   // start_play: the title, then a key, with the pointer parked.
   void start_play()
   {
      expect_screen(title_frame(), "the title", NOWHERE, START_MS);
      park();
      browser->command("key Enter " + std::to_string(HOLD_MS));
      expect_screen(frame_of(model, false), "a covered board");
   }

   void click(int cx, int cy, const char *button, int ms = HOLD_MS)
   {
      browser->command("click " + std::to_string(cx * 20 + 10) + " " + std::to_string(cy * 20 + 10) +
                       " " + button + " " + std::to_string(ms));
      park();
   }

   // first_left: a first click on a telling cell names the seed the game
   // took; from then on the model is that run's.
   void first_left()
   {
      int i = 0;
      while (i < CELL_COUNT && !telling(runs, i))
         i++;
      ASSERT_LT(i, CELL_COUNT) << "no telling cell";
      click(i % BOARD_SIZE, i / BOARD_SIZE, "left");
      size_t seen = shown_picture(first_pictures(runs, i), [&](const Frame &f) {
         return mismatches(f, PARKED) == 0;
      });
      if (seen == runs.size())
         return no_seed_shown(i);
      boards = runs[seen];
      model = boards[0];
      model.left(i % BOARD_SIZE, i / BOARD_SIZE);
   }

   void left(int cx, int cy, int ms = HOLD_MS)
   {
      click(cx, cy, "left", ms);
      model.left(cx, cy);
   }

   void other(int cx, int cy, const char *button = "right")
   {
      click(cx, cy, button);
      model.other(cx, cy);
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

   // ended: the page says the game has ended and offers another.
   bool ended()
   {
      return browser->command("text #status") == "The game has ended." &&
             browser->command("text #again") == "Play again";
   }

   std::vector<Boards> runs;
   Boards boards;
   Model model;
   std::unique_ptr<BrowserRun> browser;
};

class WebGame : public WebPlay, public ::testing::WithParamInterface<const char *> {
protected:
   void SetUp() override { begin(GetParam()); }
};

TEST_P(WebGame, ClicksFollowTheRules)
{
   start_play();
   first_left();
   if (HasFatalFailure())
      return;
   // A flag from each button that is not the left one.
   auto [rx, ry] = find([&](int, int, int i) { return !model.open[i]; });
   other(rx, ry, "right");
   auto [mx, my] = find([&](int, int, int i) { return !model.open[i] && !model.flag[i]; });
   other(mx, my, "middle");
   expect_screen(frame_of(model, false), "two flags");
   // A press on one cell let go over another takes nothing.
   auto [px, py] = find([&](int, int, int i) { return !model.mine[i] && !model.open[i] && !model.flag[i]; });
   browser->command("move " + std::to_string(px * 20 + 10) + " " + std::to_string(py * 20 + 10));
   browser->command("press left");
   browser->command("move " + std::to_string(((px + 1) % BOARD_SIZE) * 20 + 10) + " " +
                    std::to_string(py * 20 + 10));
   browser->command("release left");
   park();
   // A click whose press and release reach the library within one tick
   // still counts, a tick apart.
   auto [qx, qy] = find([&](int x, int y, int i) {
      return !model.mine[i] && !model.open[i] && !model.flag[i] && model.count(x, y) > 0 &&
             (x != px || y != py);
   });
   left(qx, qy, 0);
   expect_screen(frame_of(model, false), "a quick click opened one cell, the slid press nothing");
}

TEST_P(WebGame, WonAndLostEndScreensAreTheDesktops)
{
   start_play();
   first_left();
   if (HasFatalFailure())
      return;
   while (!model.won()) {
      auto [cx, cy] = next_safe(model);
      left(cx, cy);
   }
   expect_screen(end_frame(model), "the won end screen", PARKED, 10000);
   browser->command("key Enter " + std::to_string(HOLD_MS));
   model = boards[1];
   start_play();
   auto [fx, fy] = find([&](int, int, int i) { return model.mine[i]; });
   other(fx, fy);  // a flagged mine is shown as a mine at the end
   auto [mx, my] = find([&](int, int, int i) { return model.mine[i] && !model.flag[i]; });
   left(mx, my);
   ASSERT_TRUE(model.lost());
   expect_screen(end_frame(model), "the lost end screen", PARKED, 10000);
}

TEST_P(WebGame, EscapeHeldEndsTheGameAndThePageOffersANewOne)
{
   start_play();
   browser->command("key Escape 300");
   EXPECT_TRUE(wait_for([&] { return ended(); }, PICTURE_MS))
      << "the page shows: " << browser->command("text #status");
   EXPECT_EQ(browser->command("text #screen"), "hidden");
   browser->command("button #again");
   expect_screen(title_frame(), "the title of the new game", NOWHERE, START_MS);
}

// "webkit" is WebKit, Safari's engine, as Debian's WebKitGTK, given the
// shared memory that Safari gives an isolated page: Safari's stand-in.
INSTANTIATE_TEST_SUITE_P(Browsers, WebGame, ::testing::Values("chromium", "firefox", "webkit"),
                         [](const auto &row) {
                            std::string name = row.param;
                            return name == "webkit" ? "webkit_as_safari" : name;
                         });

// Presses and releases given together, as a touchpad's tap or a remote
// desktop gives them: each is seen by the game, where it happened.
class WebQuick : public WebPlay, public ::testing::WithParamInterface<const char *> {
protected:
   void SetUp() override { begin(GetParam()); }

   void burst(const std::string &steps) { browser->command("burst " + steps); }

   static std::string on(int cx, int cy)
   {
      return "move " + std::to_string(cx * 20 + 10) + " " + std::to_string(cy * 20 + 10);
   }

   // quick_left: a left click on the cell given together, then the steps after it.
   void quick_left(int cx, int cy, const std::string &after = "")
   {
      burst(on(cx, cy) + ", down left, up left" + (after.empty() ? "" : ", " + after));
      model.left(cx, cy);
   }

   bool openable(int x, int y, int i)
   {
      return !model.mine[i] && !model.open[i] && !model.flag[i] && model.count(x, y) > 0;
   }
};

TEST_P(WebQuick, PressesGivenTogetherAreEachSeenWhereTheyHappened)
{
   expect_screen(title_frame(), "the title", NOWHERE, START_MS);
   park();
   burst("keydown Enter, keyup Enter");
   expect_screen(frame_of(model, false), "a covered board after a quick key");
   first_left();
   if (HasFatalFailure())
      return;

   for (int n = 0; n < 10; n++) {
      auto [cx, cy] = find([&](int, int, int i) { return !model.open[i] && !model.flag[i]; });
      burst(on(cx, cy) + ", down right, up right");
      model.other(cx, cy);
   }
   park();
   expect_screen(frame_of(model, false), "ten quick right clicks, ten flags");

   // Let go and moved on at once: the click is the cell it was let go over.
   auto [ax, ay] = find([&](int x, int y, int i) { return openable(x, y, i); });
   quick_left(ax, ay, on((ax + 1) % BOARD_SIZE, ay));
   park();
   expect_screen(frame_of(model, false), "a quick click moved on at once");

   // Two quick clicks on two cells: both.
   auto [bx, by] = find([&](int x, int y, int i) { return openable(x, y, i); });
   auto [cx, cy] = find([&](int x, int y, int i) { return openable(x, y, i) && (x != bx || y != by); });
   quick_left(bx, by, on(cx, cy) + ", down left, up left");
   model.left(cx, cy);
   park();
   expect_screen(frame_of(model, false), "two quick clicks on two cells");

   burst("keydown Escape, keyup Escape");
   EXPECT_TRUE(wait_for([&] { return ended(); }, PICTURE_MS))
      << "a quick Escape did not end the game: " << browser->command("text #status");
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebQuick, ::testing::Values("chromium", "firefox"),
                         [](const auto &row) { return std::string(row.param); });

// More input than the page's ring holds, given at once: taps of Shift,
// which the game ignores, and behind them right clicks on cells of their
// own. The ring fills and the page keeps what does not fit for later;
// every click still flags its cell.
TEST_P(WebQuick, ABurstThatFillsTheInputRingLosesNoEvent)
{
   constexpr int SHIFT_TAPS = 300, CLICKS = 200;
   expect_screen(title_frame(), "the title", NOWHERE, START_MS);
   park();
   burst("keydown Enter, keyup Enter");
   expect_screen(frame_of(model, false), "a covered board");
   std::string steps;
   for (int n = 0; n < SHIFT_TAPS; n++)
      steps += "keydown Shift, keyup Shift, ";
   for (int n = 0; n < CLICKS; n++) {
      int cell = n * 7 % (CELL_COUNT - 1);  // every cell but the parked pointer's
      steps += on(cell % BOARD_SIZE, cell / BOARD_SIZE) + ", down right, up right, ";
      model.other(cell % BOARD_SIZE, cell / BOARD_SIZE);
   }
   burst(steps + on(PARK / 20, PARK / 20));
   park();
   expect_screen(frame_of(model, false), "every click of the burst a flag", PARKED, 20000);
}

// Input at a hand's pace and quicker, in every browser.
class WebHand : public WebQuick {
protected:
   void point(int x, int y, const char *what = "move")
   {
      browser->command(std::string(what) + " " + std::to_string(x) + " " + std::to_string(y));
   }
};

// A player's quick series: a short glide onto each cell's edge pixel
// from the cell beside it, a press at once, a pixel's drift inwards
// halfway through the hold, the release, and on to the next, about 15
// clicks a second. Every cell is flagged.
TEST_P(WebHand, ADriftingSeriesOfQuickClicksFlagsEveryCell)
{
   constexpr int CLICKS = 30, GLIDE_MOVES = 3, STEP_US = 8000, HOLD_US = 20000, GAP_US = 15000;
   start_play();
   if (HasFatalFailure())
      return;
   int x = 10, y = 10;
   for (int n = 0; n < CLICKS; n++) {
      int cell = 1 + n * 7 % (CELL_COUNT - 2);  // a cell with one to its left on its row
      int cx = cell % BOARD_SIZE, cy = cell / BOARD_SIZE;
      if (cx == 0)
         cx = 1;
      int tx = cx * 20, ty = cy * 20 + 10;   // the cell's left edge pixel
      for (int m = 1; m <= GLIDE_MOVES; m++) {
         // the glide's last move before the edge is in the cell to its left
         int gx = m < GLIDE_MOVES ? x + (tx - 1 - x) * m / (GLIDE_MOVES - 1) : tx;
         int gy = m < GLIDE_MOVES ? y + (ty - y) * m / (GLIDE_MOVES - 1) : ty;
         point(gx, gy);
         usleep(STEP_US);
      }
      browser->command("press right");
      usleep(HOLD_US / 2);
      point(tx + 1, ty);
      usleep(HOLD_US / 2);
      browser->command("release right");
      model.other(cx, cy);
      x = tx + 1;
      y = ty;
      usleep(GAP_US);
   }
   park();
   expect_screen(frame_of(model, false), "a flag for every click of the series", PARKED, 10000);
}

// A tap of Escape, its press and release together, that reaches the
// library just as a click it had kept waiting goes to the game, which
// then draws: the game still sees the key, and ends.
TEST_P(WebHand, AKeyTappedBehindABacklogOfClicksIsSeen)
{
   constexpr int CLICKS = 200;
   expect_screen(title_frame(), "the title", NOWHERE, START_MS);
   park();
   burst("keydown Enter, keyup Enter");
   expect_screen(frame_of(model, false), "a covered board");
   std::string steps;
   for (int n = 0; n < CLICKS; n++) {
      int cell = n * 7 % (CELL_COUNT - 1);
      steps += on(cell % BOARD_SIZE, cell / BOARD_SIZE) + ", down right, up right, ";
   }
   burst(steps + "keydown Escape, keyup Escape");
   EXPECT_TRUE(wait_for([&] { return ended(); }, 20000))
      << "Escape tapped behind the clicks did not end the game: " << browser->command("text #status");
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebHand, ::testing::Values("chromium", "firefox", "webkit"),
                         [](const auto &row) {
                            std::string name = row.param;
                            return name == "webkit" ? "webkit_as_safari" : name;
                         });

// game_thread: the thread of the browser's page that runs the game's
// polling, found under the browser started from root: of the page's
// worker threads (Chromium names them DedicatedWorker, Firefox DOM
// Worker), the one that has had the processor the most, since a covered
// board is polled without pause; -1 if there is none.
pid_t game_thread(pid_t root)
{
   namespace fs = std::filesystem;
   auto fields = [](const std::string &path) {
      std::ifstream in(path);
      std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::vector<std::string> after_name;  // from the state, field 3, on
      size_t name_end = stat.rfind(')');
      if (name_end == std::string::npos)  // not a process, or one gone
         return after_name;
      std::istringstream words(stat.substr(name_end + 1));
      for (std::string w; words >> w;)
         after_name.push_back(w);
      return after_name;
   };
   std::map<pid_t, pid_t> parent;
   for (const auto &entry : fs::directory_iterator("/proc")) {
      pid_t pid = std::atoi(entry.path().filename().c_str());
      if (pid <= 0)  // not a process
         continue;
      std::vector<std::string> f = fields(entry.path().string() + "/stat");
      if (f.size() > 1)
         parent[pid] = std::stoi(f[1]);
   }
   pid_t busiest = -1;
   long most = -1;
   for (const auto &process : parent) {
      pid_t pid = process.first, p = pid;
      while (p > 1 && p != root)
         p = parent.count(p) ? parent[p] : 0;
      if (p != root)
         continue;
      std::error_code gone;
      for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", gone)) {
         std::ifstream comm(task.path().string() + "/comm");
         std::string name;
         std::getline(comm, name);
         std::vector<std::string> f = fields(task.path().string() + "/stat");
         if ((name != "DedicatedWorker" && name != "DOM Worker") || f.size() < 13)
            continue;
         long ran = std::stol(f[11]) + std::stol(f[12]);  // utime and stime
         if (ran > most) {
            most = ran;
            busiest = std::stoi(task.path().filename().string());
         }
      }
   }
   return busiest;
}

// The game's thread alone held off the processor as clicks and taps come
// (pinned to a core that a busy real-time process takes in bursts of 15 to
// 150 ms; the page and the library's input thread left free): each held
// click and each tap, press and release given together, still flags the
// cell it was made on, and nothing else.
class WebStarved : public WebQuick {};

TEST_P(WebStarved, AGameHeldOffTheProcessorPairsEveryClickAndSeesEveryTap)
{
   constexpr int CLICKS = 24;
   // cells spread over the board, every one but the parked pointer's
   auto cell_of = [](int n) { return (n * 53 + 11) % (CELL_COUNT - 1); };
   start_play();
   if (HasFatalFailure())
      return;
   Bursts bursts;
   if (!bursts.started)
      GTEST_SKIP() << "no real-time process can be started here (needs root)";
   pid_t game = game_thread(browser->pid);
   ASSERT_GT(game, 0) << "no worker thread of the page found";
   ASSERT_TRUE(bursts.hold(game));
   for (int n = 0; n < CLICKS; n++) {
      int cell = cell_of(n);
      int cx = cell % BOARD_SIZE, cy = cell / BOARD_SIZE;
      if (n % 2 == 0)
         click(cx, cy, "right");
      else
         burst(on(cx, cy) + ", down right, up right, " + on(PARK / 20, PARK / 20));
      model.other(cx, cy);
   }
   park();
   expect_screen(frame_of(model, false), "held clicks and taps on a game held off the processor",
                 PARKED, 10000);
   if (!HasFailure())
      return;
   // which clicks were lost, held ones (even) and taps (odd)
   Grab shown = browser->grab();
   Frame want = frame_of(model, false);
   std::string lost;
   for (int n = 0; n < CLICKS; n++) {
      int cell = cell_of(n);
      int wrong = 0;
      for (int y = cell / BOARD_SIZE * 20; y < cell / BOARD_SIZE * 20 + 20; y++)
         for (int x = cell % BOARD_SIZE * 20; x < cell % BOARD_SIZE * 20 + 20; x++)
            wrong += !same(fields(want[y * FRAME_SIDE + x]), shown.at(x, y));
      if (wrong > 0)
         lost += std::string(n % 2 ? " tap " : " held ") + std::to_string(n);
   }
   ADD_FAILURE() << "clicks not shown:" << lost;
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebStarved, ::testing::Values("chromium", "firefox"),
                         [](const auto &row) { return std::string(row.param); });

// A host that sends no isolation header: the site's service worker makes
// the page isolated, and the game plays.
TEST_P(WebGame, PlaysFromAHostWithoutIsolationHeaders)
{
   begin(GetParam(), "", "plain");
   start_play();
   first_left();
}

// The browser without a network after a first visit: the page comes back
// from the service worker's files, and plays.
TEST_F(WebPlay, PlaysOfflineAfterAFirstVisit)
{
   begin("chromium");
   expect_screen(title_frame(), "the title of the first visit", NOWHERE, START_MS);
   browser->command("offline on");
   browser->command("reload");
   start_play();
   first_left();
}

// A button held as the player leaves the window, whose release goes to
// another: the page lets it go where the pointer is, as the desktop's
// window sees a button come up over it, so the press ends as the game's
// rules say (here a click on the cell still under the pointer) and the next
// press is a press of its own.
TEST_F(WebPlay, AButtonHeldWhenThePageLosesTheFocusIsLetGo)
{
   begin("chromium");
   start_play();
   first_left();
   if (HasFatalFailure())
      return;
   auto [ax, ay] = find([&](int x, int y, int i) {
      return !model.mine[i] && !model.open[i] && model.count(x, y) > 0;
   });
   int px = ax * 20 + 10, py = ay * 20 + 10;
   browser->command("move " + std::to_string(px) + " " + std::to_string(py));
   browser->command("press left");
   browser->command("away 300");
   model.left(ax, ay);
   expect_screen(frame_of(model, false), "the held press let go over its cell",
                 {px - 1, py - 1, px + POINTER_W, py + POINTER_H});
   browser->command("release left");
   auto [fx, fy] = find([&](int, int, int i) { return !model.open[i]; });
   other(fx, fy);
   expect_screen(frame_of(model, false), "a flag after coming back");
}

// page_says: what a page that cannot play says in place of the board,
// once it says something with one of the awaited words; the board stays
// hidden.
std::string page_says(const char *name, const char *mode,
                      std::initializer_list<const char *> awaited)
{
   BrowserRun browser(name, FIXED_TIME);
   browser.command(std::string("open ") + mode);
   std::string said;
   wait_for([&] {
      said = browser.command("text #status");
      return std::any_of(awaited.begin(), awaited.end(),
                         [&](const char *words) { return said.find(words) != std::string::npos; });
   }, START_MS);
   EXPECT_EQ(browser.command("text #screen"), "hidden");
   return said;
}

TEST(WebPage, ABrowserThatRefusesServiceWorkersIsToldSo)
{
   std::string said = page_says("firefox-without-workers", "plain", {"service worker"});
   EXPECT_NE(said.find("private windows"), std::string::npos) << said;
}

TEST(WebPage, InstallsFromItsManifestWithItsIcons)
{
   BrowserRun browser("chromium", FIXED_TIME);
   browser.command("open");
   std::string manifest = browser.command("manifest");
   for (const char *field : {"\"name\": \"Quarryfuse\"", "\"start_url\": \"./\"",
                             "\"display\": \"standalone\"", "\"background_color\": \"#004000\"",
                             "\"theme_color\": \"#004000\"", "\"purpose\": \"maskable\""})
      EXPECT_NE(manifest.find(field), std::string::npos) << field << " in " << manifest;
   const struct {
      const char *file, *size;
   } icons[] = {{"icon-192.png", "192x192"}, {"icon-512.png", "512x512"},
                {"icon-maskable-512.png", "512x512"}};
   for (const auto &icon : icons) {
      SCOPED_TRACE(icon.file);
      EXPECT_EQ(browser.command(std::string("icon ") + icon.file), icon.size);
      EXPECT_NE(manifest.find(icon.file), std::string::npos);
   }
}

// A phone: a 390 x 844 touch screen at 3 device pixels a CSS pixel, held
// upright and sideways, in Chromium's touch emulation.
class WebPhone : public WebPlay, public ::testing::WithParamInterface<const char *> {
protected:
   void SetUp() override { begin("chromium", std::string("phone ") + GetParam()); }

   // The game's pointer stands where the last finger was; its picture
   // hides what is below and right of there, and its outline a pixel or
   // two above and left.
   Box under_pointer() const
   {
      return {finger_x - 2, finger_y - 2, std::min(finger_x + POINTER_W, FRAME_SIDE),
              std::min(finger_y + POINTER_H, FRAME_SIDE)};
   }

   std::string at(int cx, int cy) { return std::to_string(cx * 20 + 10) + " " + std::to_string(cy * 20 + 10); }

   void touch(int cx, int cy)
   {
      browser->command("touch " + at(cx, cy));
      finger_x = cx * 20 + 10;
      finger_y = cy * 20 + 10;
   }

   void tap(int cx, int cy)
   {
      touch(cx, cy);
      usleep(40000);
      browser->command("lift");
   }

   // expect_whole_pixels: every game pixel on the screen is narrow or
   // narrow + 1 device pixels wide. Along rows of the title through its
   // texts, its fuse and its charge, each run of one colour spans as many
   // device pixels as its game pixels allow; a board drawn smoothed has
   // runs of colours the game never drew.
   void expect_whole_pixels(int narrow)
   {
      const Frame title = title_frame();
      for (int row : {33, 93, 175, 300}) {
         SCOPED_TRACE("game row " + std::to_string(row));
         std::vector<int> want;  // game pixels in each run
         for (int x = 0; x < FRAME_SIDE; x++) {
            if (x > 0 && title[row * FRAME_SIDE + x] == title[row * FRAME_SIDE + x - 1])
               want.back()++;
            else
               want.push_back(1);
         }
         std::istringstream lengths(browser->command("runs " + std::to_string(row)));
         std::vector<int> seen{std::istream_iterator<int>(lengths), std::istream_iterator<int>()};
         ASSERT_EQ(seen.size(), want.size()) << "runs of one colour along the row";
         for (size_t i = 0; i < want.size(); i++) {
            EXPECT_GE(seen[i], want[i] * narrow) << "run " << i << " of " << want[i] << " game pixels";
            EXPECT_LE(seen[i], want[i] * (narrow + 1)) << "run " << i << " of " << want[i] << " game pixels";
         }
      }
   }

   int finger_x = 200, finger_y = 200;  // where the library puts its pointer first
};

TEST_P(WebPhone, TheBoardFillsTheScreenCrispAndTouchPlaysIt)
{
   expect_screen(title_frame(), "the title", NOWHERE, START_MS);
   // As large as the screen allows: across the width upright, across the
   // height sideways, with the controls beside it. A whole number of
   // device pixels for each of the game's would leave a third of that
   // unused (800 of 1170), so the board takes it all, every game pixel 2 or
   // 3 device pixels wide.
   const bool upright = std::string(GetParam()) == "upright";
   const double screen_w = upright ? 390 : 844, screen_h = upright ? 844 : 390, device = 3;
   std::istringstream scale(browser->command("scale"));
   double css_per_pixel, x, y, w, h;
   scale >> css_per_pixel >> x >> y >> w >> h;
   EXPECT_NEAR(w * device, 1170, 0.1) << "the board is " << w << " CSS pixels wide";
   EXPECT_NEAR(h, w, 0.1);
   EXPECT_GE(x, 0);
   EXPECT_GE(y, 0);
   EXPECT_LE(x + w, screen_w);
   EXPECT_LE(y + h, screen_h);
   EXPECT_LE(std::stod(browser->command("width")), screen_w);
   expect_whole_pixels(1170 / FRAME_SIDE);

   // A tap on the title starts play with every cell still covered.
   tap(3, 3);
   finger_x = finger_y = 200;
   expect_screen(frame_of(model, false), "a covered board after a tap on the title", under_pointer());

   // A finger held still flags, while it is still down.
   auto [fx, fy] = std::pair<int, int>{0, 19};
   touch(fx, fy);
   model.other(fx, fy);
   expect_screen(frame_of(model, false), "a flag under a finger still down", under_pointer());
   browser->command("lift");

   // A finger that slides to another cell before it lifts takes nothing.
   touch(10, 10);
   browser->command("slide " + at(11, 10));
   browser->command("lift");
   finger_x += 20;
   browser->command("after 600");  // past the long press: no flag either
   expect_screen(frame_of(model, false), "nothing after a slide", under_pointer());

   // Where a finger lifts decides, as with the mouse: one that slides away
   // and comes back to its cell still counts. Away past the long press,
   // then back and lifted, it flags.
   touch(5, 19);
   browser->command("slide " + at(6, 19));
   browser->command("after 600");
   browser->command("slide " + at(5, 19));
   browser->command("lift");
   model.other(5, 19);
   expect_screen(frame_of(model, false), "a flag from a finger slid away and back", under_pointer());

   // A tap opens what the rules say, on the cell drawn under the finger,
   // though it slid to the next cell and back on the way.
   Flags flags{};
   flags[fx + BOARD_SIZE * fy] = true;
   flags[5 + BOARD_SIZE * 19] = true;
   int i = 0;
   while (i < CELL_COUNT && !telling(runs, i, flags))
      i++;
   ASSERT_LT(i, CELL_COUNT);
   const int cx = i % BOARD_SIZE, cy = i / BOARD_SIZE;
   touch(cx, cy);
   browser->command("slide " + at(cx < BOARD_SIZE - 1 ? cx + 1 : cx - 1, cy));
   browser->command("slide " + at(cx, cy));
   browser->command("lift");
   std::vector<Frame> pictures = first_pictures(runs, i, flags);
   size_t seen = shown_picture(pictures, [&](const Frame &f) {
      return mismatches(f, under_pointer()) == 0;
   });
   if (seen == runs.size()) {
      std::string first;
      int wrong = mismatches(pictures[0], under_pointer(), &first);
      ADD_FAILURE() << "a tap on cell " << i << " did not open what a click opens: on the first "
                    << "seed's board " << wrong << " pixels differ; first " << first;
      browser->command("shot " + temp_dir() + "/../phone-failure.png");
   }
}

INSTANTIATE_TEST_SUITE_P(Turns, WebPhone, ::testing::Values("upright", "sideways"),
                         [](const auto &row) { return std::string(row.param); });

// The title reaches the screen itself, as a player who waits sees it, with
// no input at all. WebKit puts a worker's picture on the screen only when
// it next updates the page's rendering, and a page with nothing to do
// would leave the screen showing its ground until the player moved. So the
// X screen is read here, not the browser's screenshot, which draws the
// page anew.
TEST(WebPage, WebKitShowsTheTitleWithNoInputAtAll)
{
   BrowserRun browser("webkit", FIXED_TIME);
   browser.command("open");
   std::istringstream at(browser.command("point 0 0"));  // once the canvas shows
   int sx = 0, sy = 0;
   at >> sx >> sy;
   Frame title = title_frame();
   auto on_screen = [&] {
      Grab g = grab_window_24(browser.x->display, sx, sy);
      for (Rgb8 &p : g.fields)
         p = {p.r >> 3, p.g >> 2, p.b >> 3};  // the game's fields, as the page widened them
      return differences(g, title, NOWHERE) == 0;
   };
   EXPECT_TRUE(wait_for(on_screen, PICTURE_MS)) << "the title is not on the screen";
}

// WebKitGTK as shipped, the engine of GNOME Web and other WebKitGTK and
// WPE browsers, never gives a page shared memory, even a cross-origin
// isolated one: the page says that, in place of the game.
TEST(WebPage, WebKitWithoutSharedMemoryIsToldSo)
{
   std::string said = page_says("webkit-stock", "isolate", {"SharedArrayBuffer", "shared memory"});
   EXPECT_TRUE(said.find("SharedArrayBuffer") != std::string::npos ||
               said.find("shared memory") != std::string::npos) << "the page says: " << said;
}

// A finger's timings, and a second finger: held about 600 ms it flags;
// lifted well before the half second it opens, whatever a second finger
// does meanwhile.
TEST_P(WebPhone, AFingersTimingsDecideAndASecondFingerChangesNothing)
{
   expect_screen(title_frame(), "the title", NOWHERE, START_MS);
   tap(3, 3);
   finger_x = finger_y = 200;
   expect_screen(frame_of(model, false), "a covered board", under_pointer());

   touch(0, 19);
   usleep(600000);
   browser->command("lift");
   model.other(0, 19);
   expect_screen(frame_of(model, false), "a flag from a finger held 600 ms", under_pointer());
   if (HasFatalFailure())
      return;

   // The first finger lifted after 300 ms; a second one held 700 ms on a
   // cell that stays covered on every board, which a second finger taken
   // for the player's would flag.
   Flags flags{};
   flags[BOARD_SIZE * 19] = true;
   int i = 0;
   while (i < CELL_COUNT && !telling(runs, i, flags))
      i++;
   ASSERT_LT(i, CELL_COUNT);
   int j = CELL_COUNT - 1;
   auto covered_in_all = [&](int cell) {
      for (const Boards &run : runs) {
         Model m = run[0];
         m.other(0, 19);
         m.left(i % BOARD_SIZE, i / BOARD_SIZE);
         if (m.open[cell] || m.flag[cell])
            return false;
      }
      return true;
   };
   while (j >= 0 && !covered_in_all(j))
      j--;
   ASSERT_GE(j, 0);
   touch(i % BOARD_SIZE, i / BOARD_SIZE);
   browser->command("second " + at(j % BOARD_SIZE, j / BOARD_SIZE));
   usleep(300000);
   browser->command("lift");
   usleep(400000);
   browser->command("lift2");
   size_t seen = shown_picture(first_pictures(runs, i, flags), [&](const Frame &f) {
      return mismatches(f, under_pointer()) == 0;
   });
   ASSERT_LT(seen, runs.size()) << "a finger lifted after 300 ms beside a second did not open cell " << i
                                << " alone";
   boards = runs[seen];
   model = boards[0];
   model.other(0, 19);
   model.left(i % BOARD_SIZE, i / BOARD_SIZE);
}

// A finger slid off its cell and kept away past the long press's time,
// then lifted there, takes its press back: no flag where it started, not
// even while it is still down. The page's own timers run past the long
// press before the lift, so a page that flagged the starting cell then,
// wherever the finger was, has done so; a long press on another cell,
// whose flag the game draws after anything before it, shows that.
TEST_P(WebPhone, AFingerAwayFromItsCellPastTheLongPressFlagsNothing)
{
   expect_screen(title_frame(), "the title", NOWHERE, START_MS);
   tap(3, 3);
   finger_x = finger_y = 200;
   expect_screen(frame_of(model, false), "a covered board", under_pointer());

   touch(4, 4);
   browser->command("slide " + at(5, 4));
   browser->command("after 600");
   browser->command("lift");

   touch(15, 15);
   browser->command("after 600");
   model.other(15, 15);
   expect_screen(frame_of(model, false), "a flag from a long press after a finger held away",
                 under_pointer());
   browser->command("lift");
}

// A tap on the end screen is a key, as it is on the title: it ends the
// end screen, as a key does on the desktop, and reaches no board; the next
// game's title waits for its own tap.
TEST_P(WebPhone, ATapOnTheEndScreenIsAKey)
{
   expect_screen(title_frame(), "the title", NOWHERE, START_MS);
   tap(3, 3);
   finger_x = finger_y = 200;
   expect_screen(frame_of(model, false), "a covered board", under_pointer());

   int i = 0;
   while (i < CELL_COUNT && !telling(runs, i))
      i++;
   ASSERT_LT(i, CELL_COUNT);
   tap(i % BOARD_SIZE, i / BOARD_SIZE);
   size_t seen = shown_picture(first_pictures(runs, i), [&](const Frame &f) {
      return mismatches(f, under_pointer()) == 0;
   });
   ASSERT_LT(seen, runs.size()) << "a tap did not open cell " << i;
   boards = runs[seen];
   model = boards[0];
   model.left(i % BOARD_SIZE, i / BOARD_SIZE);

   auto [mx, my] = find([&](int, int, int cell) { return model.mine[cell]; });
   tap(mx, my);
   model.left(mx, my);
   ASSERT_TRUE(model.lost());
   expect_screen(end_frame(model), "the lost end screen", under_pointer(), 10000);

   tap(3, 3);
   model = boards[1];
   expect_screen(title_frame(), "the next game's title after a tap on the end screen", NOWHERE, START_MS);
   tap(3, 3);
   finger_x = mx * 20 + 10;  // a key moves no pointer: it stays where the mine was tapped
   finger_y = my * 20 + 10;
   expect_screen(frame_of(model, false), "the next game's covered board", under_pointer());
}

// The touch control that ends the game: a stray tap only turns it into a
// button that says what a second tap does, and it turns back after a
// while, the game still in play; a second tap ends the game.
TEST_P(WebPhone, EndingTheGameByTouchTakesASecondTap)
{
   expect_screen(title_frame(), "the title", NOWHERE, START_MS);
   tap(3, 3);
   finger_x = finger_y = 200;
   expect_screen(frame_of(model, false), "a covered board", under_pointer());
   EXPECT_EQ(browser->command("text #quit"), "End the game");

   browser->command("tapon #quit");
   EXPECT_EQ(browser->command("text #quit"), "Tap again to end the game");
   EXPECT_TRUE(wait_for([&] { return browser->command("text #quit") == "End the game"; }, 6000))
      << "the control says: " << browser->command("text #quit");
   EXPECT_FALSE(ended());
   touch(0, 19);
   usleep(600000);
   browser->command("lift");
   model.other(0, 19);
   expect_screen(frame_of(model, false), "a flag after a stray tap on the end control", under_pointer());

   browser->command("tapon #quit");
   browser->command("tapon #quit");
   EXPECT_TRUE(wait_for([&] { return ended(); }, PICTURE_MS))
      << "the page shows: " << browser->command("text #status");
}

// Play off the usual path, in the browsers puppeteer drives: the host
// taken away, and the page's own buttons.
class WebGameOffline : public WebGame {};

INSTANTIATE_TEST_SUITE_P(Browsers, WebGameOffline, ::testing::Values("chromium", "firefox"),
                         [](const auto &row) { return std::string(row.param); });

// After one visit to a host that sends no isolation header, the host goes
// away: the page comes back from the service worker's files, isolated, and
// plays.
TEST_P(WebGameOffline, PlaysWithTheHostGoneAfterOneVisitToAPlainHost)
{
   begin(GetParam(), "", "plain");
   expect_screen(title_frame(), "the title of the first visit", NOWHERE, START_MS);
   browser->command("host down");
   browser->command("reload");
   start_play();
   first_left();
}

// With the game ended the keys are the page's again: Enter on the focused
// "Play again" button starts a new game.
TEST_P(WebGameOffline, EnterOnPlayAgainStartsANewGame)
{
   start_play();
   browser->command("key Escape 300");
   ASSERT_TRUE(wait_for([&] { return ended(); }, PICTURE_MS))
      << "the page shows: " << browser->command("text #status");
   browser->command("key Enter " + std::to_string(HOLD_MS));
   ASSERT_TRUE(wait_for([&] { return !ended(); }, PICTURE_MS)) << "Enter on \"Play again\" did nothing";
   expect_screen(title_frame(), "the title of the new game", NOWHERE, START_MS);
}

// The browser's own keys, given as a player gives them, through X to a
// Chromium window: during play Space and the keys that scroll leave the
// page where it is, while F11 still takes the window to the full screen
// and F5 still reloads the page.
TEST_F(WebPlay, DuringPlayTheBrowsersKeysAreTheBrowsers)
{
   XServer x(24, "1024x768");
   setenv("DISPLAY", x.name.c_str(), 1);
   begin("chromium-window");
   start_play();
   browser->command("tall");
   move_pointer(x.display, 20, 550);  // in the window, beside the board
   // Each key as the page tells it, once it has come, and the page's
   // rendering twice more, by when a scroll it started shows.
   const struct {
      const char *keysym, *page;
   } keys[] = {{"space", "Space"}, {"Down", "ArrowDown"}, {"Next", "PageDown"}, {"End", "End"}};
   std::string given = browser->command("keys");  // the Enter that started play
   for (const auto &key : keys) {
      hold_key(x.display, key.keysym);
      std::string now;
      EXPECT_TRUE(wait_for([&] { return (now = browser->command("keys")).size() > given.size(); },
                           PICTURE_MS)) << key.keysym << " did not reach the page";
      EXPECT_EQ(now.substr(std::min(given.size(), now.size())), std::string(" ") + key.page + ":kept")
         << key.keysym << " as the page was given it";
      given = now;
      browser->command("frames 2");
      EXPECT_EQ(browser->command("scrolled"), "0") << key.keysym << " scrolled the page";
   }
   int before = std::stoi(browser->command("inner"));
   hold_key(x.display, "F11");
   EXPECT_TRUE(wait_for([&] { return std::stoi(browser->command("inner")) > before; }, 5000))
      << "F11 did not take the window to the full screen";
   std::string loads = browser->command("loads");
   hold_key(x.display, "F5");
   EXPECT_TRUE(wait_for([&] { return browser->command("loads") != loads; }, 5000))
      << "F5 did not reload the page";
}

// A host of the site's builds: the tests publish builds of their own, each
// file of each marked with the build's name.
class WebHost : public WebPlay {
protected:
   void start(const char *name)
   {
      runs = runs_from(FIXED_TIME);
      boards = runs[0];
      model = boards[0];
      browser = std::make_unique<BrowserRun>(name, FIXED_TIME);
   }

   std::string build(const std::string &id)
   {
      std::string dir = temp_dir() + "/build-" + id;
      browser->command("build " + dir + " " + id);
      return dir;
   }

   void expect_title(const std::string &what)
   {
      model = boards[0];
      expect_screen(title_frame(), what, NOWHERE, START_MS);
   }

   // served_build: the build every file the page gets comes from, or a
   // test failure and "" if they come from more than one. The service
   // worker's own script is not among them: the browser always asks the
   // host for it, to find a new build.
   std::string served_build()
   {
      std::string served = browser->command("served");
      std::istringstream files(served);
      std::string file, id;
      while (files >> file) {
         if (file.rfind("sw.js=", 0) == 0)
            continue;
         std::string from = file.substr(file.find('=') + 1);
         if (id.empty())
            id = from;
         if (from != id) {
            ADD_FAILURE() << "the page mixes two builds: " << served;
            return "";
         }
      }
      EXPECT_FALSE(id.empty()) << "no file served";
      return id;
   }

   // wait_for_worker: whether a service worker of the build comes to one
   // of the states (" installed activated") within the time.
   bool wait_for_worker(const std::string &id, const std::string &states, int timeout_ms)
   {
      return wait_for([&] {
         std::istringstream workers(browser->command("workers"));
         std::string worker;
         while (workers >> worker)
            if (worker.rfind(id + ":", 0) == 0 &&
                states.find(" " + worker.substr(id.size() + 1)) != std::string::npos)
               return true;
         return false;
      }, timeout_ms);
   }
};

// A second build published over the first on a host that lets the browser
// keep files ten minutes: the page open meanwhile keeps the first build,
// whole; once it is closed, the second build's worker takes over, the page
// opened again gets the second build, whole, and only the second build's
// cache remains, holding its files and nothing else.
TEST_F(WebHost, ASecondBuildReachesThePlayerWholeAndAloneInItsCache)
{
   start("chromium");
   browser->command("keep 600");
   std::string first = build("first"), second = build("second");
   browser->command("publish / " + first);
   browser->command("visit /");
   expect_title("the first build's title");
   EXPECT_EQ(served_build(), "first");

   browser->command("publish / " + second);
   browser->command("reload");
   ASSERT_TRUE(wait_for_worker("second", " installed activated", 60000))
      << "the second build's service worker was not installed: " << browser->command("workers");
   EXPECT_EQ(served_build(), "first") << "the open page left its build";

   browser->command("close");
   ASSERT_TRUE(wait_for_worker("second", " activated", 60000))
      << "the second build's service worker did not take over: " << browser->command("workers");
   browser->command("visit /");
   EXPECT_EQ(served_build(), "second");
   expect_title("the second build's title");
   std::string kept = browser->command("caches");
   size_t at = kept.find("\"marks\"");
   EXPECT_NE(at, std::string::npos) << kept;
   EXPECT_EQ(kept.find("\"marks\"", at + 1), std::string::npos) << "more than one cache: " << kept;
   EXPECT_NE(kept.find("{\"second\":"), std::string::npos) << kept;
   EXPECT_EQ(kept.find("\"first\""), std::string::npos) << kept;
   EXPECT_NE(kept.find("\"unmarked\":0"), std::string::npos) << kept;
   start_play();
}

// Two copies of the site, two builds, under one host at /one/ and /two/:
// after a visit to each, each plays with the host gone.
TEST_F(WebHost, TwoCopiesUnderOneHostEachPlayOffline)
{
   start("chromium");
   const char *places[] = {"/one/", "/two/"};
   browser->command(std::string("publish ") + places[0] + " " + build("one"));
   browser->command(std::string("publish ") + places[1] + " " + build("two"));
   for (const char *place : places) {
      browser->command(std::string("visit ") + place);
      expect_title(std::string("the title at ") + place);
   }
   browser->command("host down");
   for (const char *place : places) {
      SCOPED_TRACE(place);
      browser->command(std::string("visit ") + place);
      expect_title(std::string("the title at ") + place + " with the host gone");
      start_play();
   }
}

// An isolated page in a browser that keeps shared memory from it, as
// WebKitGTK does: the page says so, and where the game plays.
TEST(WebPage, AnIsolatedBrowserWithoutSharedMemoryIsToldSo)
{
   std::string said = page_says("firefox-without-shared-memory", "isolate", {"SharedArrayBuffer"});
   for (const char *words : {"shared memory (SharedArrayBuffer)", "cross-origin isolated",
                             "current Chromium, Firefox and Safari", "not in GNOME Web"})
      EXPECT_NE(said.find(words), std::string::npos) << words << " in: " << said;
}

// The program starts once the site's service worker is ready, never
// before, even on a first visit to a host that isolates the page itself:
// the host is asked for the program's files (its scripts and its
// WebAssembly) only after the worker's install has asked for
// every file of the build, if at all (once the worker is in charge, it
// answers them from its own copies). The order is the page's own, the
// same in every browser.
TEST(WebPage, TheProgramStartsOnceTheServiceWorkerIsReady)
{
   const std::string program[] = {"/quarryfuse.js", "/quarryfuse.worker.js", "/quarryfuse.wasm"};
   BrowserRun browser("chromium", FIXED_TIME);
   browser.command("open");
   browser.command("scale");  // once the game shows its picture
   std::istringstream answer(browser.command("asked"));
   std::vector<std::string> asked{std::istream_iterator<std::string>(answer),
                                  std::istream_iterator<std::string>()};
   auto installs = [](const std::string &request) { return request.rfind("empty:reload:", 0) == 0; };
   auto last = std::find_if(asked.rbegin(), asked.rend(), installs);
   ASSERT_NE(last, asked.rend()) << "the service worker's install asked the host for nothing";
   for (auto request = asked.begin(); request != last.base() - 1; ++request) {
      std::string path = request->substr(request->rfind(':') + 1);
      if (!installs(*request) && std::find(std::begin(program), std::end(program), path) != std::end(program)) {
         ADD_FAILURE() << *request << " before the service worker's install had every file: "
                       << browser.command("asked");
         break;
      }
   }
}

// The page's Content-Security-Policy is in force: what it forbids, tried
// from the page, is refused.
TEST(WebPage, TheContentSecurityPolicyIsInForce)
{
   for (const char *name : {"chromium", "firefox"}) {
      SCOPED_TRACE(name);
      BrowserRun browser(name, FIXED_TIME);
      browser.command("open");
      browser.command("scale");  // once the game shows its picture
      EXPECT_EQ(browser.command("forbidden"), "string=refused elsewhere=refused script=refused style=refused fetch=refused");
   }
}

}  // namespace
