// The Windows build under Wine, as a Windows player gets it: the unit tests,
// the installer and the zip, each in a fresh Wine prefix, the game played on
// an X server with real input and checked pixel by pixel against the rules
// model, clicks while the game is held off the processor, the exit, and a
// start-up that fails.
//
// The X server runs at 16 bits, so the window's pixels are the game's 16-bit
// colours, as in the Linux scenarios. No window manager: Wine's windows
// take clicks directly, and the test offers the keyboard focus as a window
// manager would.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "board.h"
#include "draw.h"
#include "model.h"
#include "reference.h"
#include "runs.h"
#include "wine.h"
#include "xsession.h"

namespace fs = std::filesystem;

namespace {

constexpr int START_MS = 60000;  // a first start in a fresh prefix takes seconds
constexpr int PICTURE_MS = 10000;
constexpr int EXIT_MS = 20000;
// A game held off the processor hands clicks over as it runs: each change
// waits at most a quarter of a second for the one before it.
constexpr int STARVED_MS = 30000;
// Wine hands the game its input on the library's window thread, which a
// loaded machine may run late, handing over a press and its release at
// once: the game's passes would never see the key or button down. Held
// this long, they do.
constexpr int HOLD_MS = 400;
// The X server, a little larger than the game's window with the frame that
// Windows puts round it: a window that does not fit is refused by the
// library's window driver, and the game would fall back to a full screen.
// With no window manager the X window is the window's inside alone, centred
// on the screen by the library.
const char *const SCREEN = "480x480";
constexpr int WINDOW_X = (480 - FRAME_SIDE) / 2, WINDOW_Y = (480 - FRAME_SIDE) / 2;
constexpr int PARK_X = PARK, PARK_Y = PARK;  // the pointer, over the window
constexpr int CLICK_AT = 15;               // where in a cell a click goes, across and down
const char *const TITLE = "quarryfuse";   // the window's, from the program's name

// board_sized: a window of a test program's own, the board's size.
bool board_sized(const XWindowAttributes &a)
{
   return a.width == FRAME_SIDE && a.height == FRAME_SIDE;
}

std::string read_file(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

// The game started in a prefix on an X server of its own.
struct WineGame {
   WineGame(const WinePrefix &in, const std::string &exe, const std::string &channels = WINE_ERRORS,
            const std::string &screen_size = SCREEN)
      : prefix(in), server(16, screen_size), d(server.display)
   {
      std::vector<std::string> env = prefix.env(&server, channels);
      for (const std::string &var : stopped_clock())
         env.push_back(var);
      run = std::make_unique<GameRun>(env, std::vector<std::string>{WINE_PATH}, exe);
   }

   ~WineGame() { prefix.stop(); }

   // find_game_window: the game's 400 x 400 window once it is shown where
   // the library puts its window, centred on the screen; 0 until then.
   Window find_game_window()
   {
      return find_window(d, TITLE, [](const XWindowAttributes &a) {
         return a.width == FRAME_SIDE && a.height == FRAME_SIDE && a.x == WINDOW_X && a.y == WINDOW_Y;
      });
   }

   int mismatches(const Frame &want, std::string *first = nullptr)
   {
      return differences(grab_window(d, WINDOW_X, WINDOW_Y), want, PARKED, first, shown);
   }

   // expect_screen: waits, within a bound, for the window to show the frame.
   void expect_screen(const Frame &want, const std::string &what, int timeout_ms = PICTURE_MS)
   {
      if (wait_for([&] { return mismatches(want) == 0; }, timeout_ms))
         return;
      std::string first;
      Grab seen = grab_window(d, WINDOW_X, WINDOW_Y);
      int wrong = differences(seen, want, PARKED, &first, shown);
      FAIL() << what << ": " << wrong << " pixels differ; first " << first
             << "; the cells that differ: " << wrong_cells(seen, want, PARKED, shown);
   }

   // point_at: the pointer over the pixel x, y of the window.
   void point_at(int x, int y) { move_pointer(d, WINDOW_X + x, WINDOW_Y + y); }

   // start_play: the game's window, offered the focus as a window manager
   // offers it to a window it has just shown, with the title, exactly;
   // then a key, once the window has the keyboard focus, for a covered
   // board. A driver that draws the library's pointer where the library
   // starts it, the middle of the window, before the pointer has moved
   // over the active window, has it parked first.
   void start_play(const Model &model)
   {
      Window w = 0;
      bool found = wait_for([&] { return (w = find_game_window()) != 0; }, START_MS);
      if (found) {
         offer_focus(d, w);
         if (pointer_at_start) {
            int nudge = 0;
            wait_for([&] {
               point_at(PARK_X - (nudge ^= 1), PARK_Y);
               return mismatches(title_frame()) == 0;
            }, START_MS);
         }
         expect_screen(title_frame(), "the title", START_MS);
      }
      if (!found || ::testing::Test::HasFatalFailure()) {
         ADD_FAILURE() << (found ? "" : "no 400 x 400 window centred on the screen; ")
                       << "status " << run->wait_status(0) << ", Wine said:\n"
                       << run->error_output();
         return;
      }
      point_at(PARK_X, PARK_Y);
      ASSERT_TRUE(focus_window(d, w)) << "the window did not take the focus";
      hold_key(d, "space", HOLD_MS);
      expect_screen(frame_of(model, false), "a covered board");
   }

   // click: a click on the cell, after which the window should show the
   // frame. Wine may hand the game a release only with the next motion,
   // which would then fall on another cell: so the pointer stays on the
   // cell, at its lower right, until the rest of the cell shows the click.
   void click(int cx, int cy, int button, const Frame &want, bool stalled = false)
   {
      int x0 = cx * CELL_PIXELS, y0 = cy * CELL_PIXELS;
      point_at(x0 + CLICK_AT, y0 + CLICK_AT);
      hold(stalled, [&] { hold_button(d, button, HOLD_MS); });
      wait_for([&] {
         Grab g = grab_window(d, WINDOW_X, WINDOW_Y);
         for (int y = y0; y < y0 + CLICK_AT; y++)
            for (int x = x0; x < x0 + CLICK_AT; x++)
               if (!same(g.at(x, y), shown(want[y * FRAME_SIDE + x])))
                  return false;
         return true;
      });
      point_at(PARK_X, PARK_Y);
   }

   // hold: a press and its release; stalled, with every thread of the game
   // stopped meanwhile, as on a machine too busy to run it for the whole
   // press: the press and its release reach the library together.
   void hold(bool stalled, const std::function<void()> &press_and_release)
   {
      if (stalled) {
         ASSERT_TRUE(run->stop()) << "the game had ended; Wine said:\n" << run->error_output();
      }
      press_and_release();
      if (stalled)
         run->resume();
   }

   // quit_with_escape: Escape held once, and the game must end: the
   // library lets the release go only once the game's main thread has run
   // long enough to read the press, however long a loaded machine keeps it
   // off the processor. The exit itself can stall for seconds, the
   // library's timer thread holding its lock while Wine's Direct3D waits on
   // a thread of its own; a game whose window has closed and that does not
   // end fails.
   void quit_with_escape(bool stalled = false)
   {
      hold(stalled, [&] { hold_key(d, "Escape", HOLD_MS); });
      int status = run->wait_status(EXIT_MS);
      EXPECT_EQ(status, 0) << "the game did not end after Escape"
                           << (status == -1 && find_game_window() == 0
                                  ? "; its window is gone, and its threads wait here:\n" + game_threads()
                                  : "");
   }

   // game_threads: where each thread of the game is, as Wine's debugger
   // tells it, for a game that hangs on its way out.
   std::string game_threads()
   {
      int status;
      std::istringstream all(prefix.output({WINE_PATH, "winedbg", "--command", "bt all"}, &status));
      std::string line, kept;
      bool game = false;
      while (std::getline(all, line)) {
         if (line.rfind("Backtracing for thread", 0) == 0)
            game = line.find("quarryfuse") != std::string::npos;
         if (game)
            kept += line + "\n";
      }
      return kept.empty() ? "(the debugger found none)\n" : kept;
   }

   const WinePrefix &prefix;
   XServer server;
   Display *d;
   std::unique_ptr<GameRun> run;
   ShownAs shown = fields;         // how the window holds the game's pixels
   bool pointer_at_start = false;  // the library's pointer drawn before any move
};

// play_a_game: the first board of a run with the clock stopped, played as a
// player would: a key leaves the title; right clicks on the four corners
// and the centre flag exactly those cells, the centre's made while the game
// cannot run; a left click on a safe cell opens what the rules open, here a
// blank region where the board has one; Escape held ends the game with
// status 0.
void play_a_game(const WinePrefix &prefix, const std::string &exe)
{
   Model model = boards_of_run(FIXED_TIME, 1)[0];
   WineGame game(prefix, exe);
   game.start_play(model);
   if (::testing::Test::HasFatalFailure())
      return;

   const struct {
      int x, y;
      bool stalled;
   } flags[] = {{0, 0, false}, {19, 0, false}, {0, 19, false}, {19, 19, false}, {10, 10, true}};
   for (const auto &cell : flags) {
      SCOPED_TRACE("flag on " + std::to_string(cell.x) + "," + std::to_string(cell.y) +
                   (cell.stalled ? ", the game stopped while the button was down" : ""));
      model.other(cell.x, cell.y);
      Frame want = frame_of(model, false);
      game.click(cell.x, cell.y, 3, want, cell.stalled);
      if (::testing::Test::HasFatalFailure())
         return;
      game.expect_screen(want, "the board after the flag");
   }

   int pick = -1;  // the first unflagged safe cell, blank if there is one
   for (int i = 0; i < CELL_COUNT; i++) {
      int x = i % BOARD_SIZE, y = i / BOARD_SIZE;
      if (model.mine[i] || model.flag[i])
         continue;
      if (pick < 0 || (model.count(x, y) == 0 && model.count(pick % 20, pick / 20) != 0))
         pick = i;
   }
   model.left(pick % BOARD_SIZE, pick / BOARD_SIZE);
   ASSERT_FALSE(model.won()) << "the board opened at once: pick another cell";
   Frame want = frame_of(model, false);
   game.click(pick % BOARD_SIZE, pick / BOARD_SIZE, 1, want);
   game.expect_screen(want, "the board after the left click");

   game.quit_with_escape();
}

// uninstall_entry: the installer's entry in the player's list of installed
// programs, as the registry tool prints it.
std::string uninstall_entry(const WinePrefix &prefix, int *status)
{
   return prefix.output({WINE_PATH, "reg", "query",
                         "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quarryfuse"},
                        status);
}

TEST(WineUnitTests, AllPass)
{
   WinePrefix prefix;
   GameRun tests(prefix.env(nullptr), {WINE_PATH}, WINDOWS_UNIT_TESTS);
   EXPECT_EQ(tests.wait_status(600000), 0) << tests.error_output();
}

TEST(WineInstaller, InstallsPlaysAndUninstallsForThePlayerAlone)
{
   WinePrefix prefix;
   ASSERT_EQ(prefix.run({WINE_PATH, WINDOWS_INSTALLER, "/S"}, 120000), 0);

   std::string user = prefix.user_dir();
   std::string folder = user + "/AppData/Local/Programs/Quarryfuse";
   std::string shortcut = user + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quarryfuse.lnk";
   for (const char *file : {"quarryfuse.exe", "allegro.cfg", "LICENSE.txt", "README.txt", "Uninstall.exe"})
      EXPECT_TRUE(fs::exists(folder + "/" + file)) << file << " not installed in " << folder;
   EXPECT_EQ(read_file(folder + "/allegro.cfg"), read_file(SOURCE_DIR "/windows/allegro.cfg"));
   ASSERT_TRUE(fs::exists(shortcut)) << "no Start menu shortcut";
   // The link names the game as its target and as its icon, in UTF-16.
   std::string link = read_file(shortcut);
   std::string wide;
   for (char c : std::string("quarryfuse.exe"))
      wide += std::string(1, c) + '\0';
   EXPECT_NE(link.find(wide), std::string::npos) << "the shortcut does not name quarryfuse.exe";

   int status;
   std::string entry = uninstall_entry(prefix, &status);
   EXPECT_EQ(status, 0) << "no entry among the installed programs";
   for (const char *value : {"DisplayName    REG_SZ    Quarryfuse", "DisplayVersion    REG_SZ    " QUARRYFUSE_VERSION,
                             "UninstallString    REG_SZ", "QuietUninstallString    REG_SZ", "DisplayIcon    REG_SZ"})
      EXPECT_NE(entry.find(value), std::string::npos) << value << " missing from\n" << entry;

   play_a_game(prefix, folder + "/quarryfuse.exe");

   // The uninstaller runs on from a copy of itself; run waits for that too.
   ASSERT_EQ(prefix.run({WINE_PATH, folder + "/Uninstall.exe", "/S"}, 120000), 0);
   EXPECT_TRUE(wait_for([&] { return !fs::exists(folder); }, 60000))
      << "left behind in " << folder << ": "
      << (fs::exists(folder) ? fs::begin(fs::directory_iterator(folder))->path().string() : "");
   EXPECT_FALSE(fs::exists(shortcut));
   uninstall_entry(prefix, &status);
   EXPECT_NE(status, 0) << "the entry among the installed programs is still there";
}

// unpacked: the zip's folder, unpacked where a player might put it; with
// a driver, its allegro.cfg edited as a player edits it to choose one.
std::string unpacked(const WinePrefix &prefix, const char *gfx_card = nullptr)
{
   std::string games = prefix.path + "/drive_c/Games";
   fs::create_directories(games);
   std::string command = "unzip -q '" WINDOWS_ZIP "' -d '" + games + "'";
   if (system(command.c_str()) != 0)
      throw std::runtime_error("cannot unzip " WINDOWS_ZIP);
   std::string folder = games + "/" + fs::path(WINDOWS_ZIP).stem().string();
   if (gfx_card) {
      const std::string shipped_line = "gfx_card = DXWN";
      std::string cfg = read_file(folder + "/allegro.cfg");
      size_t at = cfg.find(shipped_line);
      if (at == std::string::npos)
         throw std::runtime_error("no \"" + shipped_line + "\" in the zip's allegro.cfg");
      cfg.replace(at, shipped_line.size(), std::string("gfx_card = ") + gfx_card);
      std::ofstream(folder + "/allegro.cfg") << cfg;
   }
   return folder;
}

TEST(WineZip, HoldsTheGameItsConfigurationAndTextsAndPlays)
{
   WinePrefix prefix;
   std::string folder = unpacked(prefix);
   std::vector<std::string> files;
   for (const auto &entry : fs::directory_iterator(folder))
      files.push_back(entry.path().filename());
   std::sort(files.begin(), files.end());
   EXPECT_EQ(files, (std::vector<std::string>{"LICENSE.txt", "README.txt", "allegro.cfg", "quarryfuse.exe"}));
   play_a_game(prefix, folder + "/quarryfuse.exe");
}

// BusyMachine: two processes that keep the machine's cores busy, one
// spinning in its cache and one walking through memory, ended with it.
struct BusyMachine {
   BusyMachine()
   {
      for (bool memory : {false, true}) {
         pid_t pid = fork();
         if (pid == 0) {  // runs until killed
            std::vector<char> block(memory ? 256 << 20 : 4096);
            volatile char *bytes = block.data();
            for (size_t i = 0;; i = (i + 64) % block.size())
               bytes[i]++;
         }
         if (pid > 0)
            pids.push_back(pid);
      }
   }
   ~BusyMachine()
   {
      for (pid_t pid : pids) {
         kill(pid, SIGKILL);
         waitpid(pid, nullptr, 0);
      }
   }
   std::vector<pid_t> pids;
};

// Every run must end after Escape. Four faults of the library's showed
// here: its window driver could deadlock on its way out (the window
// closed, the process never ended, about two runs in five); a press
// handled together with its release was never seen, so the game played on
// after Escape, which a machine too busy to run the game for the whole
// press brings about; its exits, the window's and then the keyboard's,
// waited for good on a window thread that DirectInput held under Wine (two
// of nine stopped runs beside a browser playing; the keyboard's, once in a
// run of these twelve); and its exit made a window that had lost the
// activation active again, the window thread then held in the mouse's
// Acquire (once in ten runs of this test beside busy processes). So Escape is held with the game stopped meanwhile in half the
// runs, and a third of the runs go on beside busy processes. Enough runs
// that the deadlock shows all but surely (0.6 to the 12th: 0.2 %).
TEST(WineExit, EveryRunEndsAfterEscape)
{
   const struct {
      bool stalled, busy;
   } runs[] = {{false, false}, {true, false}, {false, false}, {true, false},
               {false, false}, {true, false}, {false, false}, {true, false},
               {false, true},  {true, true},  {false, true},  {true, true}};
   WinePrefix prefix;
   std::string exe = unpacked(prefix) + "/quarryfuse.exe";
   Model model = boards_of_run(FIXED_TIME, 1)[0];
   int k = 0;
   for (const auto &run : runs) {
      SCOPED_TRACE("run " + std::to_string(++k) + " of " + std::to_string(std::size(runs)) +
                   (run.stalled ? ", the game stopped while Escape was down" : "") +
                   (run.busy ? ", beside busy processes" : ""));
      std::unique_ptr<BusyMachine> busy(run.busy ? new BusyMachine : nullptr);
      WineGame game(prefix, exe);
      game.start_play(model);
      ASSERT_FALSE(HasFatalFailure());
      game.quit_with_escape(run.stalled);
      ASSERT_FALSE(HasFailure());
   }
}

// The library pauses a program whose window is not the active one, and
// its window shows what the program last drew; a window that lost the
// activation as the program started had nothing to show and stayed black
// until it was clicked. A program of the library's whose window loses it
// after its mode is set must show its first picture, and its next drawing
// must wait until the window is active again.
TEST(WineStart, TheFirstPictureReachesAWindowThatLostTheActivation)
{
   WinePrefix prefix;
   XServer server(16, SCREEN);
   GameRun run(prefix.env(&server), {WINE_PATH}, WINDOWS_INACTIVE_START);
   Window w = wait_for_window(server.display, "inactive_start", board_sized, START_MS);
   ASSERT_TRUE(w != 0) << "no window; status " << run.wait_status(0) << ", Wine said:\n"
                       << run.error_output();
   XWindowAttributes a;
   XGetWindowAttributes(server.display, w, &a);
   const Rgb8 white = fields({255, 255, 255});
   EXPECT_TRUE(wait_for([&] {
      Grab g = grab_window(server.display, a.x, a.y);
      return std::all_of(g.fields.begin(), g.fields.end(), [&](Rgb8 p) { return same(p, white); });
   }, PICTURE_MS)) << "the first picture did not reach the inactive window; status "
                   << run.wait_status(0);
   ASSERT_TRUE(focus_window(server.display, w)) << "the window did not take the focus";
   EXPECT_EQ(run.wait_status(EXIT_MS), 0)
      << "(3: the next drawing did not wait for the activation; 4: the window never lost it)\n"
      << run.error_output();
}

// The library's exit with its window thread held for good, as DirectInput
// under Wine now and then holds it inside a device's Acquire while the game
// ends: the keyboard's and the mouse's exits ask that thread to let go of
// them, and the process must end all the same, within seconds.
TEST(WineExit, EndsWhileTheWindowThreadIsHeld)
{
   WinePrefix prefix;
   XServer server(16, SCREEN);
   GameRun run(prefix.env(&server), {WINE_PATH}, WINDOWS_HELD_EXIT);
   EXPECT_EQ(run.wait_status(START_MS), 0) << "the program did not end; Wine said:\n"
                                           << run.error_output();
}

// The library's exit with its window inactive, another window having taken
// the activation: the exit's moves of the window must not activate it
// again, which would switch the library back in on the window thread,
// into DirectInput's Acquire, while the exit waits for that thread with no
// limit inside Windows' calls. Seen under Wine beside busy processes: the
// game's window gone after Escape, the process never ending, the window
// thread held in the mouse's Acquire.
TEST(WineExit, LeavesAnInactiveWindowInactive)
{
   WinePrefix prefix;
   XServer server(16, SCREEN);
   GameRun run(prefix.env(&server), {WINE_PATH}, WINDOWS_INACTIVE_EXIT);
   EXPECT_EQ(run.wait_status(START_MS), 0)
      << "(-1: the exit activated the window and waited on its thread for good; 4: the window "
         "never lost the activation)\n"
      << run.error_output();
}

// A program held between its looks at the mouse by a wait of its own, not
// asleep in the library's rest, as a game waits for Wine's drawing thread
// on a busy machine: each tap given while it is held, for longer than a
// sleeping program's changes wait, still shows it the press.
TEST(WineStarved, ATapGivenWhileTheProgramIsHeldWaitingIsSeen)
{
   constexpr int TAPS = 3;
   // Longer than the program's waits, so that each tap comes in a wait of
   // its own: a player's pace, slowed down.
   constexpr int TAP_PACE_MS = 2500;
   WinePrefix prefix;
   XServer server(16, SCREEN);
   Display *d = server.display;
   GameRun run(prefix.env(&server), {WINE_PATH}, WINDOWS_HELD_TAP);
   Window w = wait_for_window(d, "held_tap", board_sized, START_MS);
   ASSERT_TRUE(w != 0) << "no window; Wine said:\n" << run.error_output();
   ASSERT_TRUE(focus_window(d, w));
   auto white = [&] {
      Grab g = grab_window(d, WINDOW_X, WINDOW_Y);
      return same(g.at(FRAME_SIDE / 2, FRAME_SIDE / 2), fields({255, 255, 255}));
   };
   move_pointer(d, WINDOW_X + FRAME_SIDE / 2 - 40, WINDOW_Y + FRAME_SIDE / 2 - 40);
   move_pointer(d, WINDOW_X + FRAME_SIDE / 2, WINDOW_Y + FRAME_SIDE / 2);
   ASSERT_TRUE(wait_for(white, PICTURE_MS)) << "the program never saw the pointer";
   for (int i = 0; i < TAPS; i++) {
      XTestFakeButtonEvent(d, 3, True, CurrentTime);
      XTestFakeButtonEvent(d, 3, False, CurrentTime);
      XSync(d, False);
      usleep(TAP_PACE_MS * 1000);
   }
   hold_key(d, "Escape", HOLD_MS);
   EXPECT_EQ(run.wait_status(EXIT_MS), TAPS)
      << "the program's status is the taps it saw, of " << TAPS << " (-1: it never saw Escape)";
}

// Presses and releases given together, as a touchpad's tap or a remote
// desktop gives them, with nothing between them: each is seen by the game,
// where it happened.
TEST(WineQuick, PressesGivenTogetherAreEachSeenWhereTheyHappened)
{
   WinePrefix prefix;
   Model model = boards_of_run(FIXED_TIME, 1)[0];
   WineGame game(prefix, unpacked(prefix) + "/quarryfuse.exe");
   game.start_play(model);
   ASSERT_FALSE(HasFatalFailure());
   Display *d = game.d;
   auto to = [&](int cx, int cy) {
      XTestFakeMotionEvent(d, 0, WINDOW_X + cx * CELL_PIXELS + CLICK_AT,
                           WINDOW_Y + cy * CELL_PIXELS + CLICK_AT, CurrentTime);
   };
   auto click = [&](int button) {
      XTestFakeButtonEvent(d, button, True, CurrentTime);
      XTestFakeButtonEvent(d, button, False, CurrentTime);
   };
   auto openable = [&](int i, int avoid) {
      return i != avoid && !model.mine[i] && !model.open[i] && !model.flag[i] &&
             model.count(i % BOARD_SIZE, i / BOARD_SIZE) > 0;
   };
   auto find = [&](int avoid) {
      int i = 0;
      while (i < CELL_COUNT && !openable(i, avoid))
         i++;
      return i;
   };

   for (int n = 0; n < 10; n++) {
      to(n * 2, 0);
      XSync(d, False);
      usleep(30000);  // at rest on the cell, as a finger on a touchpad is
      click(3);
      XSync(d, False);
      model.other(n * 2, 0);
   }
   game.point_at(PARK_X, PARK_Y);
   game.expect_screen(frame_of(model, false), "ten quick right clicks, ten flags");

   // Let go and moved on at once to the next cell: the click is the
   // cell it was let go over.
   int a = find(-1);
   to(a % BOARD_SIZE, a / BOARD_SIZE);
   XSync(d, False);
   usleep(30000);
   click(1);
   to((a + 1) % BOARD_SIZE, a / BOARD_SIZE);
   XSync(d, False);
   model.left(a % BOARD_SIZE, a / BOARD_SIZE);
   game.point_at(PARK_X, PARK_Y);
   game.expect_screen(frame_of(model, false), "a quick click moved on at once");

   // Two quick clicks on two cells: both.
   int b = find(-1), c = find(b);
   to(b % BOARD_SIZE, b / BOARD_SIZE);
   XSync(d, False);
   usleep(30000);
   click(1);
   to(c % BOARD_SIZE, c / BOARD_SIZE);
   click(1);
   XSync(d, False);
   model.left(b % BOARD_SIZE, b / BOARD_SIZE);
   model.left(c % BOARD_SIZE, c / BOARD_SIZE);
   game.point_at(PARK_X, PARK_Y);
   game.expect_screen(frame_of(model, false), "two quick clicks on two cells");

   KeyCode escape = XKeysymToKeycode(d, XStringToKeysym("Escape"));
   XTestFakeKeyEvent(d, escape, True, CurrentTime);
   XTestFakeKeyEvent(d, escape, False, CurrentTime);
   XSync(d, False);
   EXPECT_EQ(game.run->wait_status(EXIT_MS), 0) << "a quick Escape did not end the game";
}

// How a hand gives a series of right clicks, each on a cell of its own: a
// glide of moves onto the cell, a rest, the press, a hold (with a pixel's
// drift halfway where it drifts; every other click tapped, the press and
// its release together, where it taps), the release, a gap: with none, the
// release goes with the next glide's first move, as one report of a mouse
// carries both.
struct Pace {
   int glide_steps;
   unsigned glide_step_us, rest_us, hold_us, gap_us;
   bool drift, taps;
};

// give_clicks: the clicks on the cells, as the pace says, each flag put in
// the model; then the pointer parked off the board.
void give_clicks(WineGame &game, Model &model, const Pace &pace,
                 const std::vector<std::pair<int, int>> &cells)
{
   Display *d = game.d;
   int px = PARK_X, py = PARK_Y;
   for (size_t n = 0; n < cells.size(); n++) {
      auto [cx, cy] = cells[n];
      int tx = cx * CELL_PIXELS + CLICK_AT, ty = cy * CELL_PIXELS + CLICK_AT;
      for (int k = 1; k <= pace.glide_steps; k++) {
         game.point_at(px + (tx - px) * k / pace.glide_steps, py + (ty - py) * k / pace.glide_steps);
         XSync(d, False);
         usleep(pace.glide_step_us);
      }
      px = tx;
      py = ty;
      usleep(pace.rest_us);
      XTestFakeButtonEvent(d, 3, True, CurrentTime);
      if (!pace.taps || n % 2) {
         XSync(d, False);
         if (pace.drift) {
            usleep(pace.hold_us / 2);
            game.point_at(++px, py);
            XSync(d, False);
            usleep(pace.hold_us - pace.hold_us / 2);
         } else {
            usleep(pace.hold_us);
         }
      }
      XTestFakeButtonEvent(d, 3, False, CurrentTime);
      if (pace.gap_us > 0) {
         XSync(d, False);
         usleep(pace.gap_us);
      }
      model.other(cx, cy);
   }
   game.point_at(PARK_X, PARK_Y);
   XSync(d, False);
}

// Twelve cells spread over the board, for the starved clicks.
const std::vector<std::pair<int, int>> SPREAD_CELLS = {
   {2, 2}, {5, 2}, {9, 3}, {14, 2}, {17, 4}, {3, 6}, {7, 7}, {12, 6}, {16, 8}, {4, 11}, {10, 12}, {15, 13}};
// A player's pace for them: a glide, a rest of 30 ms, taps and holds of 60 ms.
constexpr Pace STARVED_PACE = {5, 8000, 30000, 60000, 0, false, true};
// A quick player's: a short glide and rest, so that a tap comes while the
// picture of the click before is still being copied.
constexpr Pace QUICK_STARVED_PACE = {2, 4000, 5000, 60000, 0, false, true};

// main_thread: the game's thread that polls, the one of its threads that
// has had the processor the most (a covered board is polled without pause).
pid_t main_thread(pid_t pid)
{
   pid_t busiest = -1;
   long most = -1;
   std::string tasks = "/proc/" + std::to_string(pid) + "/task";
   for (const auto &task : fs::directory_iterator(tasks)) {
      std::string stat = read_file(task.path().string() + "/stat");
      std::istringstream fields(stat.substr(stat.rfind(')') + 2));
      std::string field;
      long utime = 0, stime = 0;
      for (int i = 3; i <= 15 && fields >> field; i++) {
         if (i == 14)
            utime = std::stol(field);
         if (i == 15)
            stime = std::stol(field);
      }
      if (utime + stime > most) {
         most = utime + stime;
         busiest = std::stoi(task.path().filename().string());
      }
   }
   return busiest;
}

// named_threads: a process's threads of the name, as the host's tools
// show them.
std::vector<pid_t> named_threads(pid_t pid, const std::string &name)
{
   std::vector<pid_t> threads;
   std::string tasks = "/proc/" + std::to_string(pid) + "/task";
   for (const auto &task : fs::directory_iterator(tasks)) {
      if (read_file(task.path().string() + "/comm") == name + "\n")
         threads.push_back(std::stoi(task.path().filename().string()));
   }
   return threads;
}

// Bursts: a process that takes one core from some of the game's threads
// in bursts of 15 to 150 ms, a few milliseconds apart, as other programs
// on a busy machine do; the game's other threads are free to run
// elsewhere. The process runs at a real-time priority where the system
// allows it; elsewhere the threads are left only the time that nothing
// else wants.
struct Bursts {
   explicit Bursts(const std::vector<pid_t> &threads)
   {
      cpu_set_t all;
      sched_getaffinity(0, sizeof all, &all);
      int core = -1;
      for (int c = 0; c < CPU_SETSIZE; c++)
         if (CPU_ISSET(c, &all))
            core = c;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(core, &one);
      for (pid_t thread : threads)
         EXPECT_EQ(sched_setaffinity(thread, sizeof one, &one), 0) << "thread " << thread << " not pinned";
      int ready[2];
      EXPECT_EQ(pipe(ready), 0);
      pid = fork();
      if (pid == 0) {
         prctl(PR_SET_PDEATHSIG, SIGKILL);
         sched_setaffinity(0, sizeof one, &one);
         sched_param high = {};
         high.sched_priority = 1;
         char real_time = sched_setscheduler(0, SCHED_FIFO, &high) == 0;
         if (write(ready[1], &real_time, 1) != 1)
            _exit(1);
         std::mt19937 random(std::random_device{}());
         for (;;) {
            auto end = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(std::uniform_int_distribution<>(15, 150)(random));
            while (std::chrono::steady_clock::now() < end) {
            }
            usleep(std::uniform_int_distribution<>(3000, 10000)(random));
         }
      }
      char real_time = 0;
      EXPECT_EQ(read(ready[0], &real_time, 1), 1);
      close(ready[0]);
      close(ready[1]);
      if (!real_time) {
         sched_param none = {};
         for (pid_t thread : threads)
            EXPECT_EQ(sched_setscheduler(thread, SCHED_IDLE, &none), 0);
      }
   }
   ~Bursts()
   {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
   }
   pid_t pid = -1;
};

// A program held off the processor between reading the pointer's place and
// the buttons, or between two passes, must still find every click on its
// cell: the rule waits for the main thread's own running, not for the
// wall's time. Every flag on its cell, none elsewhere.
TEST(WineStarved, EveryClickIsPairedWithItsCellWhileTheMainThreadIsHeldOff)
{
   WinePrefix prefix;
   Model model = boards_of_run(FIXED_TIME, 1)[0];
   WineGame game(prefix, unpacked(prefix) + "/quarryfuse.exe");
   game.start_play(model);
   ASSERT_FALSE(HasFatalFailure());
   {
      Bursts bursts({main_thread(game.run->pid)});
      ASSERT_FALSE(HasFailure());
      give_clicks(game, model, STARVED_PACE, SPREAD_CELLS);
      game.expect_screen(frame_of(model, false), "every click flagged its cell, the game held off",
                         STARVED_MS);
   }
   game.quit_with_escape();
}

// quick_clicks_while_held: a quick player's clicks on the spread cells,
// the game's threads of the name held off in bursts: every flag on its
// cell, none elsewhere.
void quick_clicks_while_held(const std::string &name, const std::string &what)
{
   WinePrefix prefix;
   Model model = boards_of_run(FIXED_TIME, 1)[0];
   WineGame game(prefix, unpacked(prefix) + "/quarryfuse.exe");
   game.start_play(model);
   ASSERT_FALSE(::testing::Test::HasFatalFailure());
   std::vector<pid_t> held = named_threads(game.run->pid, name);
   ASSERT_FALSE(held.empty()) << "no thread named " << name;
   {
      Bursts bursts(held);
      ASSERT_FALSE(::testing::Test::HasFailure());
      give_clicks(game, model, QUICK_STARVED_PACE, SPREAD_CELLS);
      game.expect_screen(frame_of(model, false), "every click flagged its cell, " + what + " held off",
                         STARVED_MS);
   }
   game.quit_with_escape();
}

// Copying its picture to the window, the main thread waits for Wine's
// drawing thread, spinning on the processor and reading no input: held
// off its core, that thread keeps the main thread spinning for as long.
// That running is not the game's reading, and every click must still be
// paired with its cell.
TEST(WineStarved, EveryClickIsPairedWithItsCellWhileWinesDrawingIsHeldOff)
{
   quick_clicks_while_held("wined3d_cs", "Wine's drawing");
}

// Held off its core, the library's window thread, and Wine's DirectInput
// thread that it started, hand a click's data over late, the pointer gone
// on meanwhile by a glide or more, its window messages long read: every
// click must still be paired with the cell it was given on.
TEST(WineStarved, EveryClickIsPairedWithItsCellWhileTheWindowThreadIsHeldOff)
{
   quick_clicks_while_held("Allegro window", "the window thread");
}

// Driver: a display driver of the library's, as a player names it in the
// allegro.cfg beside the game; how its window holds the game's 16-bit
// pixels; and whether it shows the library's pointer before the pointer
// has moved over the active window.
struct Driver {
   const char *name, *gfx_card;
   ShownAs shown;
   bool pointer_at_start;
};

void PrintTo(const Driver &driver, std::ostream *out) { *out << driver.name; }

// five_bit_green: as the GDI window shows a 16-bit colour: the library hands
// the picture to GDI as a 5-5-5 bitmap, so green loses its lowest bit, and
// Wine widens the 5 bits to the screen's 6 again.
Rgb8 five_bit_green(Rgb c)
{
   int green = c.g >> 3;
   return {c.r >> 3, (green << 1) | (green >> 4), c.b >> 3};
}

// The DirectDraw window, the game's own choice, and the GDI window, the
// last of the drivers it falls back to, whose picture the library's timer
// thread copies to the window.
const Driver DIRECTDRAW_WINDOW = {"DirectDrawWindow", "DXWN", fields, false};
const Driver GDI_WINDOW = {"GdiWindow", "GDIB", five_bit_green, true};

// WineStarved: the zip's game on a driver, at play on the run's first board,
// for the case where the driver matters: whether the last picture reaches
// the window with no more input to come, and whether the game then ends.
class WineStarved : public ::testing::TestWithParam<Driver> {
protected:
   void SetUp() override
   {
      game = std::make_unique<WineGame>(prefix, unpacked(prefix, GetParam().gfx_card) + "/quarryfuse.exe");
      game->shown = GetParam().shown;
      game->pointer_at_start = GetParam().pointer_at_start;
      game->start_play(model);
   }

   WinePrefix prefix;
   Model model = boards_of_run(FIXED_TIME, 1)[0];
   std::unique_ptr<WineGame> game;
};

// The whole game stopped while clicks come, and let go on: the clicks
// reach the library together, and each must still be handed over in turn
// with no more input to come, and the last click's picture must reach the
// window with no more input to bring it there.
TEST_P(WineStarved, EveryClickIsPairedWithItsCellWhenTheGameWasStopped)
{
   ASSERT_TRUE(game->run->stop()) << "the game had ended";
   give_clicks(*game, model, STARVED_PACE, SPREAD_CELLS);
   game->run->resume();
   game->expect_screen(frame_of(model, false), "every click flagged its cell, the game stopped",
                       STARVED_MS);
   game->quit_with_escape();
}

INSTANTIATE_TEST_SUITE_P(Drivers, WineStarved, ::testing::Values(DIRECTDRAW_WINDOW, GDI_WINDOW),
                         [](const auto &row) { return std::string(row.param.name); });

// A quick player's series: fifteen clicks a second, each gliding onto its
// cell, pressed 5 ms after the glide, held 30 ms with a pixel's drift and
// let go as the next glide begins, in one report with its first move:
// every click must still flag its own cell, and only it.
TEST(WineQuick, ASeriesOfDriftingQuickClicksFlagsEveryCell)
{
   WinePrefix prefix;
   Model model = boards_of_run(FIXED_TIME, 1)[0];
   WineGame game(prefix, unpacked(prefix) + "/quarryfuse.exe");
   game.start_play(model);
   ASSERT_FALSE(HasFatalFailure());
   std::vector<std::pair<int, int>> cells;
   for (int i = 0; i < 24; i++)
      cells.push_back({i * 7 % BOARD_SIZE, 1 + i * 7 / BOARD_SIZE * 2});
   give_clicks(game, model, {3, 8000, 5000, 30000, 0, true, false}, cells);
   game.expect_screen(frame_of(model, false), "every quick click flagged its cell", STARVED_MS);
   game.quit_with_escape();
}

// The monitor's scale: Wine at the resolution that Windows at a desktop
// scale gives (LogPixels, which Wine 8 reads from the user's desktop
// settings, else from the machine's font settings), and a player's own
// choice in the allegro.cfg beside the game. The window is a whole
// multiple of the board, centred on the screen, each of the game's pixels
// a block of that side, and a right click lands on the cell drawn under
// the pointer.
struct WineScaleRow {
   const char *what;
   int log_pixels;
   const char *player_scale;  // the [graphics] scale the player adds, if any
   int screen_side;           // the centred window's left edge falls where the library
                              // aligns it, on a multiple of four
   int scale;                 // the window's multiple of the board
};

TEST(WineScale, TheWindowIsAWholeMultipleOfTheBoardAndEachClickFlagsItsCell)
{
   const WineScaleRow rows[] = {
      {"Windows at 200 %", 192, nullptr, 1000, 2},
      {"Windows at 200 % and a player's scale = 1", 192, "1", 1000, 1},
      {"Windows at 125 %", 120, nullptr, 1000, 1},
      {"Windows at 300 % on a screen that holds twice the board", 288, nullptr, 1000, 2},
      {"Windows at 100 % and a player's scale = 3", 96, "3", 1400, 3},
   };
   WinePrefix prefix;
   std::string folder = unpacked(prefix);
   const std::string shipped = read_file(folder + "/allegro.cfg");
   const Model covered = boards_of_run(FIXED_TIME, 1)[0];
   for (const WineScaleRow &row : rows) {
      SCOPED_TRACE(row.what);
      ASSERT_EQ(prefix.run({WINE_PATH, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v",
                            "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(row.log_pixels),
                            "/f"},
                           60000),
                0);
      // The shipped file ends in its [graphics] section, where the player
      // adds the line.
      std::ofstream(folder + "/allegro.cfg")
         << shipped << (row.player_scale ? std::string("scale = ") + row.player_scale + "\n" : "");

      WineGame game(prefix, folder + "/quarryfuse.exe", WINE_ERRORS,
                    std::to_string(row.screen_side) + "x" + std::to_string(row.screen_side));
      Display *d = game.d;
      const int k = row.scale, side = FRAME_SIDE * k;
      const int ox = (row.screen_side - side) / 2, oy = ox;
      Window w = wait_for_window(d, TITLE, [&](const XWindowAttributes &a) {
         return a.width == side && a.height == side && a.x == ox && a.y == oy;
      }, START_MS);
      ASSERT_TRUE(w != 0)
         << "no " << side << " x " << side << " window centred on the screen; status "
         << game.run->wait_status(0) << ", Wine said:\n" << game.run->error_output();
      expect_blocks(d, ox, oy, k, title_frame(), fields, "the title", START_MS);

      // The pointer goes to the middle of a board pixel's block, and waits
      // over the board's bottom-right pixel between clicks.
      auto point = [&](int x, int y) { move_pointer(d, ox + x * k + k / 2, oy + y * k + k / 2); };
      point(PARK_X, PARK_Y);
      ASSERT_TRUE(focus_window(d, w)) << "the window did not take the focus";
      hold_key(d, "space", HOLD_MS);
      Model model = covered;
      expect_blocks(d, ox, oy, k, frame_of(model, false), fields, "a covered board after a key");

      for (const Cell &c : TARGETS) {
         SCOPED_TRACE("cell " + std::to_string(c.x) + "," + std::to_string(c.y));
         // As in a click at 1 x, the pointer stays on the cell until the
         // part of it above and left of the pointer shows the flag.
         int x0 = c.x * CELL_PIXELS, y0 = c.y * CELL_PIXELS;
         point(x0 + CLICK_AT, y0 + CLICK_AT);
         hold_button(d, 3, HOLD_MS);
         model.other(c.x, c.y);
         Frame want = frame_of(model, false);
         wait_for([&] {
            return block_mismatches(d, ox, oy, k, want, fields, nullptr,
                                    {x0, y0, x0 + CLICK_AT, y0 + CLICK_AT}) == 0;
         });
         point(PARK_X, PARK_Y);
         expect_blocks(d, ox, oy, k, want, fields, "the flags after a right click");
      }
      game.quit_with_escape();
      ASSERT_FALSE(HasFailure());
   }
}

// The window's monitor taking another resolution, as when the window moves
// to another monitor: the window takes each new scale, 1 at 96 dpi, 2 at
// 192 and, on a screen that holds only twice the board, at 288, and the
// pointer that position_mouse() puts lands in its pixel's block.
TEST(WineScale, TheWindowTakesTheScaleOfItsMonitorsNewResolution)
{
   WinePrefix prefix;
   ASSERT_EQ(prefix.run({WINE_PATH, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v",
                         "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f"},
                        60000),
             0);
   XServer server(16, "1000x1000");
   GameRun run(prefix.env(&server), {WINE_PATH}, WINDOWS_DPI_CHANGE);
   EXPECT_EQ(run.wait_status(START_MS), 0)
      << "0: every scale taken; 3: not 2 at the start; 4 and on: not the scale of the change "
         "counted from 4; Wine said:\n"
      << run.error_output();
}

// thread_names: the names of a process's threads, as the host's tools show them.
std::vector<std::string> thread_names(pid_t pid)
{
   std::vector<std::string> names;
   std::string tasks = "/proc/" + std::to_string(pid) + "/task";
   for (const auto &task : fs::directory_iterator(tasks)) {
      std::string name = read_file(task.path().string() + "/comm");
      names.push_back(name.substr(0, name.find('\n')));
   }
   std::sort(names.begin(), names.end());
   return names;
}

// The library's threads name themselves; Wine passes the names on to the
// host's threads, where a developer's tools show them.
TEST(WineThreads, TheLibrarysThreadsCarryTheirNames)
{
   WinePrefix prefix;
   WineGame game(prefix, unpacked(prefix) + "/quarryfuse.exe");
   game.start_play(boards_of_run(FIXED_TIME, 1)[0]);
   ASSERT_FALSE(HasFatalFailure());
   // A host's thread takes the name of the thread that started it, so
   // Wine's own threads started by the window thread carry its name too.
   std::vector<std::string> names = thread_names(game.run->pid);
   for (const char *name : {"Allegro window", "Allegro timer"})
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
         << name << " not among " << ::testing::PrintToString(names);
}

// A picture of a window as the screen shows it: its pixels' bytes, row by row.
struct WindowPicture {
   int width = 0, height = 0, bytes_per_line = 0, bytes_per_pixel = 0;
   std::string bytes;
   bool operator==(const WindowPicture &o) const { return bytes == o.bytes; }
   bool operator!=(const WindowPicture &o) const { return bytes != o.bytes; }
};

WindowPicture window_picture(Display *d, const XWindowAttributes &a)
{
   WindowPicture p;
   XImage *image =
      XGetImage(d, DefaultRootWindow(d), a.x, a.y, a.width, a.height, AllPlanes, ZPixmap);
   if (!image)
      return p;
   p.width = image->width;
   p.height = image->height;
   p.bytes_per_line = image->bytes_per_line;
   p.bytes_per_pixel = image->bits_per_pixel / 8;
   p.bytes.assign(image->data, size_t(image->bytes_per_line) * image->height);
   image->f.destroy_image(image);
   return p;
}

// The dotted line that Windows draws round a button with the keyboard
// focus: one pixel on, one off, this many in a row at least; no letter of
// the box's text makes so long a run.
constexpr int FOCUS_DOTS = 24;

// shows_focus: whether the picture holds a focus rectangle's dotted line.
bool shows_focus(const WindowPicture &p)
{
   auto pixel = [&](int x, int y) {
      return p.bytes.substr(size_t(y) * p.bytes_per_line + size_t(x) * p.bytes_per_pixel,
                            p.bytes_per_pixel);
   };
   for (int y = 0; y < p.height; y++) {
      int run = 0;
      for (int x = 2; x < p.width; x++) {
         bool dotted = pixel(x, y) == pixel(x - 2, y) && pixel(x, y) != pixel(x - 1, y);
         run = dotted ? run + 1 : 0;
         if (run >= FOCUS_DOTS)
            return true;
      }
   }
   return false;
}

// The size of what a Wine thread reads when it sleeps until a Windows
// object wakes it: the wineserver's wake-up. Its requests' replies are
// larger.
const char *const WINE_WAKE_UP_BYTES = "0x10";

// main_thread_waits: whether the game's main thread, which shows the box
// and paints it, sleeps in a Windows wait; *switches: how often it has left
// the processor so far. Wine runs a program's main thread on the process's
// first.
bool main_thread_waits(pid_t game, std::string *switches)
{
   std::string task = "/proc/" + std::to_string(game) + "/task/" + std::to_string(game);
   std::istringstream call(read_file(task + "/syscall"));
   std::string number, fd, buffer, bytes;
   call >> number >> fd >> buffer >> bytes;
   std::string status = read_file(task + "/status");
   size_t at = status.find("voluntary_ctxt_switches");
   *switches = at == std::string::npos ? "" : status.substr(at);
   return number == std::to_string(SYS_read) && bytes == WINE_WAKE_UP_BYTES &&
          at != std::string::npos;
}

// save_ppm: the picture of a 16-bit server as a PPM file, for a failure.
void save_ppm(const WindowPicture &p, const std::string &path)
{
   std::ofstream out(path, std::ios::binary);
   out << "P6 " << p.width << " " << p.height << " 255\n";
   for (int y = 0; y < p.height; y++)
      for (int x = 0; x < p.width; x++) {
         size_t at = size_t(y) * p.bytes_per_line + size_t(x) * 2;
         unsigned v = uint8_t(p.bytes[at]) | unsigned(uint8_t(p.bytes[at + 1])) << 8;
         out << char((v >> 11) << 3) << char(((v >> 5) & 63) << 2) << char((v & 31) << 3);
      }
}

// wait_box_whole: waits for the box to be drawn whole, in *seen. Wine
// paints it in steps (its button before its text, with the focus) and
// hands the server what it has painted so far, in parts: the box is whole
// once its thread sleeps until a message comes, having painted all there
// is, and stays asleep across the look, two round trips to the server
// after Wine's last picture went to it.
bool wait_box_whole(Display *d, Window box, pid_t game, WindowPicture *seen)
{
   XWindowAttributes a;
   if (!XGetWindowAttributes(d, box, &a))
      return false;
   return wait_for([&] {
      std::string before, after;
      if (!main_thread_waits(game, &before))
         return false;
      XSync(d, False);
      XSync(d, False);
      *seen = window_picture(d, a);
      return main_thread_waits(game, &after) && after == before && shows_focus(*seen);
   }, PICTURE_MS);
}

// box_draws_back: whether the window, once another client's window has
// covered it and gone, shows again what it showed before: the box drawn
// whole, for a box shown in part never shows that part alone again. On
// failure, the pictures before and after are left in the working folder.
bool box_draws_back(Display *d, Window box, pid_t game)
{
   XWindowAttributes a;
   WindowPicture before;
   if (!XGetWindowAttributes(d, box, &a) || !wait_box_whole(d, box, game, &before)) {
      ADD_FAILURE() << "the box was never drawn whole, with the focus on its button";
      return false;
   }
   Window cover = XCreateSimpleWindow(d, DefaultRootWindow(d), a.x, a.y, a.width, a.height, 0, 0,
                                      BlackPixel(d, DefaultScreen(d)));
   XSetWindowAttributes over = {};
   over.override_redirect = True;
   XChangeWindowAttributes(d, cover, CWOverrideRedirect, &over);
   XMapRaised(d, cover);
   XSync(d, False);
   bool covered = wait_for([&] { return window_picture(d, a) != before; });
   XDestroyWindow(d, cover);
   XSync(d, False);
   if (covered && wait_for([&] { return window_picture(d, a) == before; }, PICTURE_MS))
      return true;
   save_ppm(before, "box-before.ppm");
   save_ppm(window_picture(d, a), "box-after.ppm");
   return false;
}

// A start-up that fails: our allegro.cfg's list cut to a full-screen driver,
// which cannot switch this X server to 400 x 400. A program without a
// console must still tell the player why, in a message box, and end with 1
// once it is closed.
TEST(WineStartFailure, ShowsTheMessageInABoxAndEndsWithOne)
{
   WinePrefix prefix;
   std::string folder = unpacked(prefix);
   std::ofstream(folder + "/allegro.cfg") << "[graphics]\ngfx_card = DXAC\n";
   // Wine's relay trace of the message box call shows its text.
   ASSERT_EQ(prefix.run({WINE_PATH, "reg", "add", "HKCU\\Software\\Wine\\Debug", "/v",
                         "RelayInclude", "/d", "user32.MessageBoxW", "/f"},
                        60000),
             0);
   WineGame game(prefix, folder + "/quarryfuse.exe", "-all,trace+relay");
   // The box: smaller than the game's window, which each full-screen try
   // stretches over the whole screen before it fails.
   auto box_sized = [](const XWindowAttributes &a) {
      return a.width > 100 && a.height > 40 && a.width < FRAME_SIDE && a.height < FRAME_SIDE;
   };
   Window box = wait_for_window(game.d, TITLE, box_sized, START_MS);
   ASSERT_TRUE(box != 0) << "no message box";
   std::string trace = game.run->error_output();
   EXPECT_NE(trace.find("MessageBoxW("), std::string::npos) << trace;
   EXPECT_NE(trace.find("L\"quarryfuse: no 400 x 400 display at 16, 32 or 24 bits per pixel: "),
             std::string::npos)
      << "not the game's message:\n" << trace;
   EXPECT_NE(trace.find(" L\"quarryfuse\","), std::string::npos) << "not the game's title";
   // The game waits on the box: a window put over it and taken away again,
   // the box draws itself back, and the game still runs.
   EXPECT_TRUE(box_draws_back(game.d, box, game.run->pid))
      << "the box did not draw itself again (box-before.ppm, box-after.ppm in "
      << fs::current_path().string() << ")";
   EXPECT_EQ(game.run->wait_status(0), -1) << "the game ended before the box was closed";

   // Return, once the box is whole with the focus on its button and Wine,
   // offered the focus, has made the box its foreground window and given
   // it X's: Wine then queues the key for the box, and a thread held off
   // the processor reads it late, never not at all.
   WindowPicture seen;
   ASSERT_TRUE(wait_box_whole(game.d, box, game.run->pid, &seen))
      << "the box lost the focus on its button";
   ASSERT_TRUE(focus_window(game.d, box)) << "the box did not take the focus";
   hold_key(game.d, "Return");
   int status = game.run->wait_status(EXIT_MS);
   bool shown = status == -1 && find_window(game.d, TITLE, box_sized) != 0;
   EXPECT_EQ(status, 1) << (shown ? "the box is still shown after Return" : "");
}

}  // namespace
