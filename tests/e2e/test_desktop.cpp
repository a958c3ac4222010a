// The game as a player launches it: installed into a prefix, started from
// its desktop entry's Exec line on a 1280 x 800 X screen with a window
// manager, with a home of its own and no ALLEGRO. By default it must open
// an ordinary window beside the player's others and grab nothing; a
// player's own allegro.cfg asking for the full screen must win, and the
// full screen must play as well.

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installed.h"
#include "model.h"
#include "reference.h"
#include "runs.h"
#include "xsession.h"

#include <X11/Xatom.h>  // after gtest: X defines None and Bool
#include <X11/Xutil.h>

namespace {

constexpr int SCREEN_W = 1280, SCREEN_H = 800;
constexpr int BOARD = 400, CELL = 20;

const Rgb8 GROUND = {0, 64, 0};  // the title picture's background
const Rgb8 COVERED = {128, 128, 128};
const Rgb8 FLAGGED = {0, 200, 0};
const Rgb8 NEIGHBOUR = {200, 0, 200};  // the other client's window
constexpr int NEIGHBOUR_X = 800, NEIGHBOUR_Y = 150, NEIGHBOUR_SIDE = 300;

// A player's desktop: the X screen, a window manager, and another
// client's window already open at the right of the screen.
struct Desktop {
   explicit Desktop(int width = SCREEN_W, int height = SCREEN_H)
      : server(24, std::to_string(width) + "x" + std::to_string(height)),
        home(temp_dir()),
        wm({"DISPLAY=" + server.name, "HOME=" + home}, {}, ICEWM_PATH)
   {
      d = server.display;
      Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
      if (!wait_for([&] { return window_property(DefaultRootWindow(d), check) != 0; }, 15000))
         throw std::runtime_error("the window manager did not start");
      open_neighbour();
   }

   ~Desktop()
   {
      if (other)
         XCloseDisplay(other);
   }

   // window_property: the first value of a 32-bit property, or 0.
   long window_property(Window w, Atom name)
   {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char *data = nullptr;
      long value = 0;
      if (XGetWindowProperty(d, w, name, 0, 16, False, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
          data && format == 32 && count > 0)
         value = reinterpret_cast<long *>(data)[0];
      if (data)
         XFree(data);
      return value;
   }

   // open_neighbour: a plain window of another client, as a terminal or an
   // editor would be, in a colour of its own.
   void open_neighbour()
   {
      other = XOpenDisplay(server.name.c_str());
      unsigned long colour = (NEIGHBOUR.r << 16) | (NEIGHBOUR.g << 8) | NEIGHBOUR.b;
      neighbour = XCreateSimpleWindow(other, DefaultRootWindow(other), NEIGHBOUR_X, NEIGHBOUR_Y,
                                      NEIGHBOUR_SIDE, NEIGHBOUR_SIDE, 0, 0, colour);
      XSizeHints hints = {};
      hints.flags = USPosition | USSize;
      hints.x = NEIGHBOUR_X;
      hints.y = NEIGHBOUR_Y;
      hints.width = hints.height = NEIGHBOUR_SIDE;
      XSetWMNormalHints(other, neighbour, &hints);
      XStoreName(other, neighbour, "neighbour");
      XMapWindow(other, neighbour);
      XSync(other, False);
      if (!wait_for([&] { return neighbour_shows(); }))
         throw std::runtime_error("the other client's window did not show");
   }

   // neighbour_shows: the middle of the other client's window is in sight.
   bool neighbour_shows()
   {
      return near(pixel_at(d, NEIGHBOUR_X + NEIGHBOUR_SIDE / 2, NEIGHBOUR_Y + NEIGHBOUR_SIDE / 2),
                  NEIGHBOUR);
   }

   XServer server;
   std::string home;
   GameRun wm;
   Display *d = nullptr;
   Display *other = nullptr;
   Window neighbour = 0;
};

// The library's window for the game: the viewable one of its class.
Window game_window(Display *d, Window w, const std::string &res_class)
{
   XWindowAttributes a;
   XClassHint hint;
   if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
       XGetClassHint(d, w, &hint)) {
      bool match = res_class == hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
      if (match)
         return w;
   }
   Window root, parent, *children = nullptr;
   unsigned count = 0;
   Window found = 0;
   if (XQueryTree(d, w, &root, &parent, &children, &count))
      for (unsigned i = 0; i < count && !found; i++)
         found = game_window(d, children[i], res_class);
   if (children)
      XFree(children);
   return found;
}

// full_screen_cover: a viewable override-redirect window over the whole
// X screen, as the library's full-screen driver makes, or 0.
Window full_screen_cover(Display *d)
{
   Window root, parent, *children = nullptr, found = 0;
   unsigned count = 0;
   XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
   for (unsigned i = 0; i < count; i++) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
          a.override_redirect && a.x == 0 && a.y == 0 && a.width == SCREEN_W &&
          a.height == SCREEN_H)
         found = children[i];
   }
   if (children)
      XFree(children);
   return found;
}

Window top_level(Display *d, Window w)
{
   for (;;) {
      Window root, parent, *children = nullptr;
      unsigned count;
      XQueryTree(d, w, &root, &parent, &children, &count);
      if (children)
         XFree(children);
      if (parent == root)
         return w;
      w = parent;
   }
}

// Whether another client can take the keyboard or the pointer now (let go
// of at once): it can only while nobody else holds it.
bool keyboard_free(Display *d)
{
   int r = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync,
                         CurrentTime);
   XUngrabKeyboard(d, CurrentTime);
   XSync(d, False);
   return r == GrabSuccess;
}

bool pointer_free(Display *d)
{
   int r = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                        GrabModeAsync, 0, 0, CurrentTime);
   XUngrabPointer(d, CurrentTime);
   XSync(d, False);
   return r == GrabSuccess;
}


// flagged_cells: the cells of a board at ox, oy on the screen shown flagged.
std::set<int> flagged_cells(Display *d, int ox, int oy)
{
   Grab board = grab_window_24(d, ox, oy);
   std::set<int> flagged;
   for (int i = 0; i < 400; i++)
      if (near(board.at(i % 20 * CELL + 4, i / 20 * CELL + 4), FLAGGED, 12))
         flagged.insert(i);
   return flagged;
}

// flag_targets: a quick right click (the press and the release given
// together, as a touchpad's tap gives them) on each target cell, each
// followed by a look at the whole board: that cell, and only the cells
// clicked so far, flagged.
// aim moves the pointer to a pixel of the board.
void flag_targets(Display *d, int ox, int oy, const std::function<void(int, int)> &aim)
{
   std::set<int> want;
   for (const Cell &c : TARGETS) {
      SCOPED_TRACE("cell " + std::to_string(c.x) + "," + std::to_string(c.y));
      aim(c.x * CELL + 10, c.y * CELL + 10);
      tap_button(d, 3);
      XSync(d, False);
      want.insert(c.y * 20 + c.x);
      EXPECT_TRUE(wait_for([&] { return flagged_cells(d, ox, oy) == want; }))
         << flagged_cells(d, ox, oy).size() << " cells flagged, " << want.size() << " wanted";
   }
}

std::string game_environment(pid_t pid)
{
   std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

TEST(Launch, EntryOpensAManagedWindowBesideTheOthersAndGrabsNothing)
{
   Desktop desk;
   Display *d = desk.d;
   ASSERT_TRUE(keyboard_free(d) && pointer_free(d)) << "the desktop itself holds a grab";
   auto run = launch({"DISPLAY=" + desk.server.name}, desk.home);
   Window w = 0;
   ASSERT_TRUE(wait_for([&] { return (w = game_window(d, DefaultRootWindow(d), "Allegro")); },
                        10000))
      << "no game window: " << run->error_output();

   // The window belongs to its menu entry, and the window manager has it.
   XClassHint hint;
   ASSERT_TRUE(XGetClassHint(d, w, &hint));
   EXPECT_EQ(entry_value("StartupWMClass"), hint.res_class);
   XFree(hint.res_name);
   XFree(hint.res_class);
   char *title = nullptr;
   XFetchName(d, w, &title);
   EXPECT_STREQ(title, "quarryfuse");
   XFree(title);
   XWindowAttributes a, frame;
   XGetWindowAttributes(d, w, &a);
   EXPECT_EQ(a.width, BOARD);
   EXPECT_EQ(a.height, BOARD);
   EXPECT_FALSE(a.override_redirect);
   Window outer = top_level(d, w);
   EXPECT_NE(outer, w) << "the window manager did not frame the window";
   XGetWindowAttributes(d, outer, &frame);
   EXPECT_GT(frame.height, BOARD) << "no title bar";
   EXPECT_FALSE(full_screen_cover(d));

   int ox, oy;
   Window child;
   XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
   ASSERT_TRUE(wait_for([&] { return near(pixel_at(d, ox + 5, oy + 5), GROUND); }))
      << "no title picture in the window";
   EXPECT_TRUE(desk.neighbour_shows()) << "the other window is hidden";
   EXPECT_TRUE(keyboard_free(d)) << "the game holds the keyboard";
   EXPECT_TRUE(pointer_free(d)) << "the game holds the pointer";

   // Into play as a player does, every press a tap: the pointer comes in
   // from outside, a click gives the window the focus, a key leaves the
   // title. The board is looked at away from the library's pointer, which
   // is drawn where the click was.
   wait_out_start_up_pointer(d);
   move_pointer(d, ox + BOARD + 100, oy + 100);
   move_pointer(d, ox + 5, oy + 5);
   tap_button(d, 1);
   XSync(d, False);
   ASSERT_TRUE(wait_for([&] {
      Window focus;
      int revert;
      XGetInputFocus(d, &focus, &revert);
      return focus == w;
   })) << "the window does not have the focus";
   tap_key(d, "space");
   XSync(d, False);
   ASSERT_TRUE(wait_for([&] { return near(pixel_at(d, ox + BOARD / 2 + 4, oy + 4), COVERED); }))
      << "no covered board after a key";
   flag_targets(d, ox, oy, [&](int x, int y) { move_pointer(d, ox + x, oy + y); });
   EXPECT_TRUE(keyboard_free(d) && pointer_free(d)) << "the game grabbed input in play";
   EXPECT_TRUE(desk.neighbour_shows()) << "the other window is hidden";
   if (const char *dir = getenv("QUARRYFUSE_SCREENSHOTS")) {
      std::string shot = std::string("import -display ") + desk.server.name +
                         " -window root '" + dir + "/desktop.png'";
      EXPECT_EQ(system(shot.c_str()), 0);
   }

   move_pointer(d, ox + 200, oy + 200);
   tap_key(d, "Escape");
   XSync(d, False);
   EXPECT_EQ(run->wait_status(5000), 0) << run->error_output();
   EXPECT_EQ(run->error_output(), "");
}

// The desktop's scale: a laptop's X screen, its resources and GNOME's
// settings as its desktop sets them, and a player's own choice. The window
// is a whole multiple of the board, each of the game's pixels a block of
// that side, and a click lands on the cell drawn under the pointer.
constexpr int HIDPI_W = 2560, HIDPI_H = 1600;

// set_resources: the root window's resources, as xrdb loads them.
void set_resources(Display *d, const std::string &text)
{
   XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                   reinterpret_cast<const unsigned char *>(text.data()), int(text.size()));
   XSync(d, False);
}

// run_settings_manager: GNOME's settings daemon as X clients find it, on
// the connection d keeps open: the screen's XSETTINGS selection, owned by
// a window whose settings hold a theme's name and the whole window scale,
// little-endian.
void run_settings_manager(Display *d, int scale)
{
   std::string data;
   auto card16 = [&](unsigned v) { data += char(v & 255); data += char(v >> 8 & 255); };
   auto card32 = [&](unsigned long v) { card16(v & 0xFFFF); card16(v >> 16 & 0xFFFF); };
   auto padded = [&](const std::string &s) { data += s; data.append(-s.size() & 3, '\0'); };
   const std::string theme = "Net/ThemeName", theme_value = "Adwaita";
   const std::string scale_name = "Gdk/WindowScalingFactor";
   data += char(LSBFirst);
   data.append(3, '\0');
   card32(1);  // the settings' serial
   card32(2);  // how many
   data += char(1);  // a string
   data += '\0';
   card16(theme.size());
   padded(theme);
   card32(0);
   card32(theme_value.size());
   padded(theme_value);
   data += char(0);  // an integer
   data += '\0';
   card16(scale_name.size());
   padded(scale_name);
   card32(0);
   card32(scale);
   Atom settings = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
   Window manager = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
   XChangeProperty(d, manager, settings, settings, 8, PropModeReplace,
                   reinterpret_cast<const unsigned char *>(data.data()), int(data.size()));
   XSetSelectionOwner(d, XInternAtom(d, "_XSETTINGS_S0", False), manager, CurrentTime);
   XSync(d, False);
}

struct ScaleRow {
   const char *what;
   std::string resources;   // the root window's, as xrdb loads them
   int settings_scale;      // GNOME's in XSETTINGS; 0: no settings manager
   std::string player_cfg;  // the player's own allegro.cfg, if any
   int scale;               // the window's multiple of the board
};

TEST(Scale, TheWindowIsAWholeMultipleOfTheBoardAndEachClickFlagsItsCell)
{
   const ScaleRow rows[] = {
      {"a desktop at 200 %", "Xft.dpi:\t192\n", 0, "", 2},
      {"a desktop at 200 % and a player's scale = 1", "Xft.dpi:\t192\n", 0,
       "[graphics]\ngfx_card = XWIN\nscale = 1\n", 1},
      {"GNOME at 200 %, its settings saying more than its resources",
       "Xft.antialias:\t1\nXft.dpi:\t96\n", 2, "", 2},
      {"a desktop at 125 %", "Xft.dpi:\t120\n", 0, "", 1},
      {"a desktop at 175 %", "Xft.dpi:\t168\n", 0, "", 2},
      {"a desktop at 150 % and a player's scale = 3", "Xft.dpi:\t144\n", 0,
       "[graphics]\ngfx_card = XWIN\nscale = 3\n", 3},
   };
   const Model covered = runs_from(FIXED_TIME)[0][0];  // flags and covered cells alike on every board
   for (const ScaleRow &row : rows) {
      SCOPED_TRACE(row.what);
      Desktop desk(HIDPI_W, HIDPI_H);
      Display *d = desk.d;
      set_resources(d, row.resources);
      if (row.settings_scale)
         run_settings_manager(desk.other, row.settings_scale);
      if (!row.player_cfg.empty())
         std::ofstream(desk.home + "/allegro.cfg") << row.player_cfg;
      // The pointer waits in the screen's corner, away from where the
      // window opens.
      move_pointer(d, HIDPI_W - 1, HIDPI_H - 1);
      std::vector<std::string> env = fixed_clock();
      env.insert(env.end(), {"DISPLAY=" + desk.server.name, "WAYLAND_DISPLAY"});
      auto run = launch(env, desk.home);
      Window w = 0;
      ASSERT_TRUE(wait_for([&] { return (w = game_window(d, DefaultRootWindow(d), "Allegro")); },
                           10000))
         << "no game window: " << run->error_output();

      // Where the window manager, once it has framed the window, put it.
      ASSERT_TRUE(wait_for([&] { return top_level(d, w) != w; })) << "the window is not framed";
      const int k = row.scale, side = BOARD * k;
      XWindowAttributes a;
      XGetWindowAttributes(d, w, &a);
      EXPECT_EQ(a.width, side);
      EXPECT_EQ(a.height, side);
      int ox, oy;
      Window child;
      XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
      ASSERT_TRUE(ox >= 0 && oy >= 0 && ox + side <= HIDPI_W && oy + side <= HIDPI_H)
         << "the window's inside at " << ox << "," << oy;
      expect_blocks(d, ox, oy, k, title_frame(), expanded, "the title");

      // Into play: a click on the window's title bar gives it the focus, a
      // key leaves the title. The pointer comes in from beside the window
      // and goes to the middle of a board pixel's block; it waits over the
      // board's bottom-right pixel between clicks.
      auto point = [&](int x, int y) { move_pointer(d, ox + x * k + k / 2, oy + y * k + k / 2); };
      wait_out_start_up_pointer(d);
      move_pointer(d, ox + side / 2, oy - 5);
      tap_button(d, 1);
      XSync(d, False);
      move_pointer(d, ox + side + 100, oy + 100);
      point(PARK, PARK);
      ASSERT_TRUE(wait_for([&] {
         Window focus;
         int revert;
         XGetInputFocus(d, &focus, &revert);
         return focus == w;
      })) << "the window does not have the focus";
      tap_key(d, "space");
      XSync(d, False);
      Model model = covered;
      expect_blocks(d, ox, oy, k, frame_of(model, false), expanded, "a covered board after a key");

      for (const Cell &c : TARGETS) {
         SCOPED_TRACE("cell " + std::to_string(c.x) + "," + std::to_string(c.y));
         point(c.x * CELL + CELL / 2, c.y * CELL + CELL / 2);
         tap_button(d, 3);
         XSync(d, False);
         point(PARK, PARK);
         model.other(c.x, c.y);
         expect_blocks(d, ox, oy, k, frame_of(model, false), expanded,
                       "the flags after a right click");
      }
      // Another client's window over the board and gone again: the game's
      // window draws back all that it uncovers.
      Window cover = XCreateSimpleWindow(desk.other, DefaultRootWindow(desk.other), ox + side / 3,
                                         oy + side / 3, side / 2, side / 2, 0, 0, 0);
      XSetWindowAttributes over = {};
      over.override_redirect = True;
      XChangeWindowAttributes(desk.other, cover, CWOverrideRedirect, &over);
      XMapRaised(desk.other, cover);
      XSync(desk.other, False);
      EXPECT_TRUE(wait_for([&] {
         return block_mismatches(d, ox, oy, k, frame_of(model, false), expanded) > 0;
      }))
         << "the other window never showed over the board";
      XDestroyWindow(desk.other, cover);
      XSync(desk.other, False);
      expect_blocks(d, ox, oy, k, frame_of(model, false), expanded, "the board uncovered again");

      if (const char *dir = getenv("QUARRYFUSE_SCREENSHOTS"); dir && k == 2 && !row.settings_scale) {
         Window outer = top_level(d, w);
         XWindowAttributes frame;
         XGetWindowAttributes(d, outer, &frame);
         std::string shot = "import -display " + desk.server.name + " -window root -crop " +
                            std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                            "+" + std::to_string(frame.x) + "+" + std::to_string(frame.y) +
                            " +repage '" + dir + "/scaled.png'";
         EXPECT_EQ(system(shot.c_str()), 0);
      }

      tap_key(d, "Escape");
      XSync(d, False);
      EXPECT_EQ(run->wait_status(5000), 0) << run->error_output();
      EXPECT_EQ(run->error_output(), "");
   }
}

// The full screen, played as a player who chose it: the board in the
// middle of the X screen, the pointer relative, input grabbed while the
// game runs and free again however it ended.
enum class Ending { ESCAPE, KILLED };

class FullScreen : public ::testing::TestWithParam<Ending> {};

TEST_P(FullScreen, PlayersOwnChoiceWinsPlaysCentredAndLetsGoOfInput)
{
   Desktop desk;
   Display *d = desk.d;
   std::ofstream(desk.home + "/allegro.cfg") << "[graphics]\ngfx_card = XWFS\n";
   auto run = launch({"DISPLAY=" + desk.server.name}, desk.home);
   ASSERT_TRUE(wait_for([&] { return full_screen_cover(d) != 0; }, 10000))
      << "no full-screen window: " << run->error_output();
   EXPECT_EQ(game_environment(run->pid).find("ALLEGRO="), std::string::npos)
      << "the launcher set ALLEGRO over the player's own file";
   const int ox = (SCREEN_W - BOARD) / 2, oy = (SCREEN_H - BOARD) / 2;
   ASSERT_TRUE(wait_for([&] { return near(pixel_at(d, ox + 5, oy + 5), GROUND); }))
      << "the title is not in the middle of the screen";
   EXPECT_TRUE(near(pixel_at(d, ox - 1, oy - 1), {0, 0, 0}, 2));

   hold_key(d, "space");
   ASSERT_TRUE(wait_for([&] { return near(pixel_at(d, ox + 4, oy + 4), COVERED); }));
   // The pointer moves by what the mouse moves: first far up and left,
   // where the board stops it, then on from there.
   move_pointer_by(d, -BOARD, -BOARD);
   int px = 0, py = 0;
   flag_targets(d, ox, oy, [&](int x, int y) {
      move_pointer_by(d, x - px, y - py);
      px = x;
      py = y;
   });
   // Looked at only now: another client's attempt on the pointer grab
   // here loosens the confinement of the game's own, on this server.
   EXPECT_FALSE(keyboard_free(d)) << "the full screen does not hold the keyboard";
   EXPECT_FALSE(pointer_free(d)) << "the full screen does not hold the pointer";

   if (GetParam() == Ending::ESCAPE) {
      hold_key(d, "Escape", 150);
      EXPECT_EQ(run->wait_status(5000), 0) << run->error_output();
   } else {
      kill(run->pid, SIGKILL);
      EXPECT_EQ(run->wait_status(5000), 128 + SIGKILL);
   }
   EXPECT_TRUE(wait_for([&] { return full_screen_cover(d) == 0; })) << "the cover stayed";
   EXPECT_TRUE(keyboard_free(d)) << "the keyboard is still grabbed";
   EXPECT_TRUE(pointer_free(d)) << "the pointer is still grabbed";
}

INSTANTIATE_TEST_SUITE_P(Desktop, FullScreen, ::testing::Values(Ending::ESCAPE, Ending::KILLED),
                         [](const auto &param_info) {
                            return param_info.param == Ending::ESCAPE ? "Escape" : "Killed";
                         });

// Where the window driver fails, the packaged list goes on with the
// drivers the library's own autodetection tries, so the game starts as it
// would with no configuration at all: here on the full screen. The window
// driver's failure is played by a driver that fails on this server.
TEST(Launch, WhereNoWindowOpensTheGameStartsAsWithoutTheFile)
{
   std::ifstream packaged(prefix() + "/" + CONFIG_DIR + "/allegro.cfg");
   std::stringstream text;
   text << packaged.rdbuf();
   std::string cfg = text.str();
   size_t window = cfg.find("gfx_card = XWIN");
   ASSERT_NE(window, std::string::npos) << cfg;
   cfg.replace(window, 15, "gfx_card = DGA2");
   std::string failing = temp_dir(), empty_home = temp_dir();
   std::ofstream(failing + "/allegro.cfg") << cfg;

   struct Row {
      const char *what;
      std::string allegro;
   };
   const Row rows[] = {{"no configuration", ""}, {"the window driver failing", failing}};
   for (const Row &row : rows) {
      SCOPED_TRACE(row.what);
      XServer x(24, std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H));
      GameRun run({"DISPLAY=" + x.name, "HOME=" + empty_home,
                   row.allegro.empty() ? "ALLEGRO" : "ALLEGRO=" + row.allegro});
      EXPECT_TRUE(wait_for([&] { return full_screen_cover(x.display) != 0; }, 10000))
         << run.error_output();
      EXPECT_TRUE(wait_for([&] {
         return near(pixel_at(x.display, (SCREEN_W - BOARD) / 2 + 5, (SCREEN_H - BOARD) / 2 + 5),
                     GROUND);
      }));
   }
}

TEST(Launch, WithoutADisplayTheGamesMessageAndStatusPassThrough)
{
   GameRun run({"DISPLAY", "ALLEGRO", "HOME=" + temp_dir()}, {},
               prefix() + "/games/quarryfuse");
   EXPECT_EQ(run.wait_status(10000), 1);
   EXPECT_EQ(run.error_output(),
             "quarryfuse: cannot start Allegro: no display could be opened (is DISPLAY set?)\n");
}

}  // namespace
