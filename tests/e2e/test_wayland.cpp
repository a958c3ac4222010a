// The installed game on a Wayland desktop, where most Linux players now
// sit: sway on a headless 1280 x 800 output, X programs through Xwayland.
// The game starts from its menu entry's Exec line with a home of its own,
// no ALLEGRO and a fixed clock; input comes through the compositor's seat,
// as a player's mouse and keyboard give it, and the screen is read as the
// compositor shows it, pixel by pixel against the rules model.
// QUARRYFUSE_SCREENSHOTS=dir saves the whole desktop as dir/wayland.png.
// At an output scale of 2, as on a HiDPI laptop, sway shows X windows at
// twice their size itself: the game must not scale on top of it, even
// where the X resources say 192 dpi, and its window is still 400 x 400 of
// the layout's pixels and plays the same.

#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installed.h"
#include "model.h"
#include "reference.h"
#include "runs.h"
#include "wlinput.h"
#include "wlsession.h"

#include <X11/Xatom.h>  // after gtest: X defines None and Bool

namespace {

constexpr int SCREEN_W = 1280, SCREEN_H = 800;
constexpr int BOARD = 400, CELL = 20;
// For the first window: an Xwayland started on demand, then the game.
constexpr int START_MS = 20000;
// For the game's pointer to show where the seat's is, moves made again.
constexpr int AIM_MS = 10000;
// A click or a held Escape, slow enough that a game kept off the processor
// for a while by a busy machine still sees the button or the key down.
constexpr int CLICK_MS = 250;


// The game's window as sway holds it: the kind of container, where its
// inside lies on the output, how high its title bar is, and its title.
struct Placement {
   std::string kind;
   int x = 0, y = 0, width = 0, height = 0, title_bar = 0;
   std::string title;
};

// placement: the window of the menu entry's class, or an empty kind while
// there is none.
Placement placement(const Compositor &sway)
{
   std::istringstream in(sway.query(
      ".. | objects | select(.window_properties?.class? == \"" + entry_value("StartupWMClass") +
      "\") | \"\\(.type) \\(.rect.x + .window_rect.x) \\(.rect.y + .window_rect.y) "
      "\\(.window_rect.width) \\(.window_rect.height) \\(.deco_rect.height) \\(.name)\""));
   Placement p;
   in >> p.kind >> p.x >> p.y >> p.width >> p.height >> p.title_bar >> std::ws;
   std::getline(in, p.title);
   return p;
}

// X resources held on the desktop's Xwayland by a client of the desktop's
// user, which Xwayland lets in, kept connected while this lives so that
// an Xwayland started on demand keeps them.
struct HeldResources {
   HeldResources(const Compositor &desktop, const std::string &text)
   {
      int ready[2];
      if (pipe(ready) != 0)
         throw std::runtime_error("pipe failed");
      pid = fork();
      if (pid == 0) {
         close(ready[0]);
         become(desktop.account);
         prctl(PR_SET_PDEATHSIG, SIGKILL);  // after become: a change of user clears it
         Display *d = XOpenDisplay(desktop.x_display.c_str());
         if (!d)
            _exit(1);
         XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8,
                         PropModeReplace, reinterpret_cast<const unsigned char *>(text.data()),
                         int(text.size()));
         XSync(d, False);
         if (write(ready[1], "y", 1) != 1)
            _exit(1);
         for (;;)
            pause();
      }
      close(ready[1]);
      char c;
      bool set = read(ready[0], &c, 1) == 1;
      close(ready[0]);
      if (!set)
         throw std::runtime_error("cannot set the X resources on " + desktop.x_display);
   }
   ~HeldResources()
   {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
   }
   pid_t pid = -1;
};

class WaylandDesktop : public ::testing::TestWithParam<int> {
protected:
   int mismatches(const Frame &want, std::string *first = nullptr)
   {
      return ::mismatches(sway.grab(window.x, window.y), want, expanded, first);
   }

   void expect_screen(const Frame &want, const std::string &what)
   {
      if (wait_for([&] { return mismatches(want) == 0; }))
         return;
      std::string first;
      int wrong = mismatches(want, &first);
      ADD_FAILURE() << what << ": " << wrong << " pixels differ; first " << first;
   }

   // point: the seat's pointer over a pixel of the window.
   void point(int x, int y) { input.move(window.x + x, window.y + y); }

   // aim: the seat's pointer over a pixel of the window until the game
   // draws its own there, over the picture, as a player's eye waits for it
   // before a click. For a while after it shows its window the library
   // moves its pointer by steps from a start of its own, and a move the
   // game has not followed is made again, from a pixel beside.
   bool aim(int x, int y, const Frame &picture)
   {
      return wait_for([&] {
         point(x - 1, y);
         point(x, y);
         Grab g = sway.grab(window.x, window.y);
         return pointer_pixels(g, picture, expanded, x, y) >= POINTER_SEEN;
      }, AIM_MS);
   }

   // click: aimed at the middle of a cell, then parked where it hides
   // nothing the test looks at. A press that reaches the game together
   // with the move before it may be taken over the cell the pointer left,
   // and the click lost: a player's eye waits for the pointer, and so does
   // aim.
   void click(const Cell &c, int button, const Frame &picture)
   {
      EXPECT_TRUE(aim(c.x * CELL + CELL / 2, c.y * CELL + CELL / 2, picture))
         << "the game draws no pointer where the seat's is";
      hold_button_wl(input, button, CLICK_MS);
      point(PARK, PARK);
   }

   Compositor sway{SCREEN_W, SCREEN_H, GetParam()};
   VirtualInput input{sway.runtime_dir + "/" + sway.wayland_display, SCREEN_W, SCREEN_H};
   Placement window;
};

TEST_P(WaylandDesktop, EntryOpensAFloatingWindowThatPlaysWithTheSeatsInputAndQuits)
{
   std::unique_ptr<HeldResources> resources;
   if (sway.scale > 1)
      resources = std::make_unique<HeldResources>(sway, "Xft.dpi:\t" + std::to_string(96 * sway.scale) + "\n");
   std::vector<Boards> runs = runs_from(FIXED_TIME);
   std::string home = temp_dir();
   ASSERT_EQ(chown(home.c_str(), sway.account.uid, sway.account.gid), 0);
   // Started from the desktop's menu, with the clock fixed from outside.
   std::vector<std::string> env = sway.client_env(), clock = fixed_clock();
   env.insert(env.end(), clock.begin(), clock.end());
   auto run = launch(env, home, &sway.account);
   ASSERT_TRUE(wait_for([&] { return !(window = placement(sway)).kind.empty(); }, START_MS))
      << "no game window: " << run->error_output() << sway.error_output();

   // Of a fixed size, the window floats over the tiles, framed, whole on
   // the output.
   EXPECT_EQ(window.kind, "floating_con");
   EXPECT_EQ(window.width, BOARD);
   EXPECT_EQ(window.height, BOARD);
   EXPECT_GT(window.title_bar, 0) << "no title bar";
   EXPECT_EQ(window.title, "quarryfuse");
   EXPECT_TRUE(window.x >= 0 && window.y >= window.title_bar && window.x + BOARD <= SCREEN_W &&
               window.y + BOARD <= SCREEN_H)
      << "the window's inside at " << window.x << "," << window.y;
   expect_screen(title_frame(), "the title");

   // Into play as a player does: the pointer comes in from beside the
   // window, a key leaves the title, the game's pointer follows the seat's.
   point(BOARD + 100, BOARD / 2);
   point(PARK, PARK);
   hold_key_wl(input, KEY_SPACE);
   Model model = runs[0][0];  // flags and covered cells look alike on every board
   ASSERT_TRUE(aim(PROBE_X, PROBE_Y, frame_of(model, false)))
      << "no board, or the game draws no pointer where the seat's is";
   point(PARK, PARK);
   expect_screen(frame_of(model, false), "a covered board after a key");

   for (const Cell &c : TARGETS) {
      SCOPED_TRACE("cell " + std::to_string(c.x) + "," + std::to_string(c.y));
      click(c, BTN_RIGHT, frame_of(model, false));
      model.other(c.x, c.y);
      expect_screen(frame_of(model, false), "the flags after a right click");
   }

   // A left click on a cell that opens a different picture on each board
   // the clock may have seeded: the window shows one of them, exactly.
   int cell = 0;
   while (cell < Model::CELLS && !telling(runs, cell, model.flag))
      cell++;
   ASSERT_LT(cell, Model::CELLS) << "no cell tells the seeds apart";
   click({cell % Model::SIDE, cell / Model::SIDE}, BTN_LEFT, frame_of(model, false));
   size_t seen = shown_picture(first_pictures(runs, cell, model.flag),
                               [&](const Frame &f) { return mismatches(f) == 0; });
   std::string first;
   EXPECT_LT(seen, runs.size())
      << "the left click on cell " << cell % Model::SIDE << "," << cell / Model::SIDE
      << " opened what no board of the seeds opens; against the first, "
      << mismatches(first_pictures(runs, cell, model.flag)[0], &first) << " pixels differ, first "
      << first;
   if (const char *dir = getenv("QUARRYFUSE_SCREENSHOTS"); dir && sway.scale == 1)
      sway.save_png(std::string(dir) + "/wayland.png");

   hold_key_wl(input, KEY_ESC, CLICK_MS);
   EXPECT_EQ(run->wait_status(5000), 0) << run->error_output();
   EXPECT_EQ(run->error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(Sway, WaylandDesktop, ::testing::Values(1, 2),
                         [](const auto &param_info) {
                            return "Scale" + std::to_string(param_info.param);
                         });

}  // namespace
