// The real game under valgrind, and under a storm of random X input.

#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xsession.h"

#include <X11/extensions/XTest.h>  // after gtest: X defines None and Bool

namespace {

const Rgb8 GROUND = {0, 64, 0};
const Rgb8 SMALL_DISC = {40, 40, 40};
const Rgb8 COVERED = {128, 128, 128};
const Rgb8 FLAGGED = {0, 200, 0};
const Rgb8 BLACK = {0, 0, 0};

bool on_title(Display *d)
{
   return near(pixel_at(d, 5, 5), GROUND) && near(pixel_at(d, 190, 290), SMALL_DISC);
}

// on_end_screen: the top-left pixel is a cell border in play, black after
// the wipe.
bool on_end_screen(Display *d) { return near(pixel_at(d, 0, 0), BLACK, 2); }

// covered_cell: a cell the window shows covered, or -1.
int covered_cell(Display *d)
{
   for (int i = 0; i < 399; i++)
      if (near(pixel_at(d, i % 20 * 20 + 4, i / 20 * 20 + 4), COVERED))
         return i;
   return -1;
}

void click_cell(Display *d, int cell, int button, int ms = 80)
{
   move_pointer(d, cell % 20 * 20 + 10, cell / 20 * 20 + 10);
   hold_button(d, button, ms);
   move_pointer(d, 399, 399);
}

// One report of valgrind's: a memory error, or a loss record of the blocks
// still allocated at exit, with the stack that made them.
struct Report {
   struct Call {
      std::string fn, obj;
   };
   std::string kind, text;
   std::vector<Call> stack;  // innermost first
};

// inner_text: what stands between the tag's opening and closing on a line.
std::string inner_text(const std::string &line, const std::string &tag)
{
   size_t open = line.find("<" + tag + ">"), close = line.find("</" + tag + ">");
   if (open == std::string::npos || close == std::string::npos)
      return "";
   open += tag.size() + 2;
   return line.substr(open, close - open);
}

// reports: the reports of valgrind's XML file, one element to a line as it
// writes them; of each, the first stack, where the blocks were made or the
// error happened.
std::vector<Report> reports(const std::string &path)
{
   std::vector<Report> all;
   std::ifstream in(path);
   std::string line;
   int stacks = 0;
   while (std::getline(in, line)) {
      if (line == "<error>") {
         all.emplace_back();
         stacks = 0;
      }
      if (all.empty())
         continue;
      Report &r = all.back();
      if (line.find("<stack>") != std::string::npos)
         stacks++;
      if (r.kind.empty())
         r.kind = inner_text(line, "kind");
      for (const char *tag : {"text", "what"})
         if (r.text.empty())
            r.text = inner_text(line, tag);
      if (stacks != 1)
         continue;
      if (line.find("<frame>") != std::string::npos)
         r.stack.emplace_back();
      if (r.stack.empty())
         continue;
      Report::Call &c = r.stack.back();
      if (c.fn.empty())
         c.fn = inner_text(line, "fn");
      if (c.obj.empty())
         c.obj = inner_text(line, "obj");
   }
   return all;
}

// describe: a report, what it says and then a line for each call.
std::string describe(const Report &r)
{
   std::string text = r.kind + ": " + r.text;
   for (const Report::Call &c : r.stack)
      text += "\n   " + (c.fn.empty() ? "?" : c.fn) + " in " + c.obj;
   return text + "\n";
}

// game_functions: the functions of the game's own code, named as valgrind
// names a frame. The library is linked into the same program file, so the
// file a frame lies in cannot tell the game's code from the library's.
std::set<std::string> game_functions()
{
   std::set<std::string> names;
   std::ifstream in(GAME_FUNCTIONS);
   for (std::string name; std::getline(in, name);)
      names.insert(name);
   return names;
}

// game_call: the first call of the stack made by the game's own code, as
// the frame it called, or -1 when none was.
int game_call(const Report &r, const std::set<std::string> &game)
{
   for (size_t i = 1; i < r.stack.size(); i++)
      if (game.count(r.stack[i].fn))
         return int(i) - 1;
   return -1;
}

TEST(Valgrind, AWholeGameHasNoMemoryErrorsOrLeaksAndFreesEverySurface)
{
   const std::set<std::string> game = game_functions();
   ASSERT_FALSE(game.empty()) << "no function of the game's in " << GAME_FUNCTIONS;
   XServer x;
   Display *d = x.display;
   std::string xml = temp_dir() + "/valgrind.xml";
   // Every block still allocated at exit is reported, the library's too;
   // only definitely lost ones count as errors, the game's surfaces are
   // looked for below.
   GameRun run({"DISPLAY=" + x.name, "ALLEGRO=" + config_dir("XWIN")},
               {VALGRIND_PATH, "--error-exitcode=99", "--leak-check=full",
                "--errors-for-leak-kinds=definite", "--show-leak-kinds=all",
                "--xml=yes", "--xml-file=" + xml,
                "--track-origins=yes", "--num-callers=30",
                // The play loop never pauses; without fair turns the library's
                // input thread would hardly run under valgrind.
                "--fair-sched=yes"});
   ASSERT_TRUE(wait_for([&] { return on_title(d); }, 60000)) << run.error_output();
   sync_pointer(d);
   hold_key(d, "space", 150);
   ASSERT_TRUE(wait_for([&] { return near(pixel_at(d, 10, 10), COVERED); }, 20000));
   // Left clicks on what is still covered, until a mine or the last safe
   // cell ends the game.
   for (int clicks = 0; clicks < 400 && !on_end_screen(d); clicks++) {
      int cell = covered_cell(d);
      ASSERT_GE(cell, 0) << "no covered cell left, and no end screen";
      click_cell(d, cell, clicks % 7 == 3 ? 3 : 1, 150);
      wait_for([&] { return !near(pixel_at(d, cell % 20 * 20 + 4, cell / 20 * 20 + 4), COVERED); },
               3000);
   }
   ASSERT_TRUE(wait_for([&] { return on_end_screen(d); }, 20000));
   hold_key(d, "space", 150);
   ASSERT_TRUE(wait_for([&] { return on_title(d); }, 20000));
   hold_key(d, "space", 150);
   ASSERT_TRUE(wait_for([&] { return near(pixel_at(d, 10, 10), COVERED); }, 20000));
   hold_key(d, "Escape", 300);
   int status = run.wait_status(60000);
   std::vector<Report> all = reports(xml);
   std::string errors, surfaces;
   int games_own = 0;  // reports whose stack passes through the game's code
   for (const Report &r : all) {
      if (r.kind.rfind("Leak_", 0) != 0 || r.kind == "Leak_DefinitelyLost")
         errors += describe(r);
      int call = game_call(r, game);
      games_own += call >= 0;
      // A surface of the game's: a block that its own call of
      // create_bitmap made, and shutdown did not give back.
      if (call >= 0 && r.stack[call].fn.rfind("create_bitmap", 0) == 0)
         surfaces += describe(r);
   }
   EXPECT_EQ(status, 0) << run.error_output() << errors;
   EXPECT_TRUE(errors.empty()) << "memory errors or lost blocks:\n" << errors;
   EXPECT_TRUE(surfaces.empty()) << "surfaces of the game's still allocated at exit:\n"
                                 << surfaces;
   // The game's frames must be told apart, or no surface could be found.
   EXPECT_GT(games_own, 0) << "no report of valgrind's passes through the game's code";
}

// How long the game may take to get back to play after the storm: what the
// storm gave is handed over as it comes, so no backlog is left to drain.
constexpr int STORM_CATCH_UP_MS = 5000;

TEST(InputStorm, TheGameLivesThroughItAndStillPlays)
{
   XServer x;
   Display *d = x.display;
   GameRun run({"DISPLAY=" + x.name, "ALLEGRO=" + config_dir("XWIN")});
   ASSERT_TRUE(wait_for([&] { return on_title(d); }, 10000)) << run.error_output();
   sync_pointer(d);

   // About 3000 events over 20 seconds: moves anywhere on the server's
   // screen, presses and releases of the three buttons, and keys but Escape.
   std::mt19937 rng(2026);
   const char *keys[] = {"a", "q", "space", "Return", "Left", "1", "F1", "Shift_L"};
   bool down[4] = {};
   for (int event = 0; event < 3000; event++) {
      int r = rng() % 10;
      if (r < 5) {
         XTestFakeMotionEvent(d, 0, rng() % 640, rng() % 480, CurrentTime);
      } else if (r < 8) {
         int b = 1 + rng() % 3;
         down[b] = !down[b];
         XTestFakeButtonEvent(d, b, down[b], CurrentTime);
      } else {
         KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keys[rng() % 8]));
         XTestFakeKeyEvent(d, code, True, CurrentTime);
         XTestFakeKeyEvent(d, code, False, CurrentTime);
      }
      XFlush(d);
      usleep(6500);
   }
   for (int b = 1; b <= 3; b++)
      if (down[b])
         XTestFakeButtonEvent(d, b, False, CurrentTime);
   XSync(d, False);
   ASSERT_EQ(run.wait_status(0), -1) << "the game ended in the storm: " << run.error_output();

   // Back to play from wherever the storm left the game, then a flag: the
   // game lived through all the storm gave it.
   sync_pointer(d);
   int cell = -1;
   bool flagged = wait_for([&] {
      if (on_title(d) || on_end_screen(d)) {
         hold_key(d, "space");
         return false;
      }
      cell = covered_cell(d);
      if (cell < 0)
         return false;
      click_cell(d, cell, 3);
      return wait_for([&] {
         return near(pixel_at(d, cell % 20 * 20 + 4, cell / 20 * 20 + 4), FLAGGED, 12);
      }, 1000);
   }, STORM_CATCH_UP_MS);
   EXPECT_TRUE(flagged) << "no right click flagged its cell after the storm (last: " << cell << ")"
                        << (run.wait_status(0) != -1 ? "; the game ended: " + run.error_output() : "");
   hold_key(d, "Escape", 150);
   EXPECT_EQ(run.wait_status(5000), 0) << run.error_output();
}

}  // namespace
