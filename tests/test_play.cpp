// The play loop driven pass by pass through the library's own mouse and key
// variables, on small fixture boards.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board.h"
#include "draw.h"
#include "shell.h"
#include "support.h"

namespace {

// Two mines in opposite corners; (1, 0) and (1, 1) are numbered, and the
// rest is one blank region.
Picture two_mines = {
   "*...................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "...................*",
};

struct Step {
   int px, py;   // pointer, in pixels
   int buttons;  // mouse_b
};

constexpr Step A(int b) { return {25, 5, b}; }     // over cell (1, 0)
constexpr Step A2(int b) { return {39, 19, b}; }   // its far corner
constexpr Step B(int b) { return {25, 25, b}; }    // over cell (1, 1)

class Play : public ::testing::Test {
protected:
   void SetUp() override
   {
      use_depth(32);
      load_board(two_mines);
      key[KEY_ESC] = 0;
      pressed_cell = NO_PRESS;
      start_play();
   }
   void TearDown() override
   {
      key[KEY_ESC] = 0;
      mouse_b = 0;
   }

   // pass: one pass with the pointer and buttons given; says whether it
   // drew a frame to the screen.
   bool pass(Step s, pass_result expected = PLAYING)
   {
      sentinel = makecol(1, 2, 3);
      clear_to_color(screen, sentinel);
      mouse_x = s.px;
      mouse_y = s.py;
      mouse_b = s.buttons;
      EXPECT_EQ(play_pass(), expected);
      return getpixel(screen, 0, 0) != sentinel;
   }

   // draws: one character a pass, 'd' where it drew.
   std::string run(const std::vector<Step> &steps)
   {
      std::string draws;
      for (Step s : steps)
         draws += pass(s) ? 'd' : '-';
      return draws;
   }

   int sentinel = 0;
};

void expect_cell(int x, int y, int state, int fill)
{
   EXPECT_EQ(getpixel(state_map, x, y), state) << x << "," << y;
   EXPECT_EQ(getpixel(fill_map, x, y), fill) << x << "," << y;
}

enum Outcome { NOTHING, OPENS, FLAGS };

struct ClickCase {
   const char *name;
   std::vector<Step> steps;
   const char *draws;
   Outcome outcome;  // what becomes of cell (1, 0)
};

TEST_F(Play, ClickRecogniser)
{
   const ClickCase cases[] = {
      // The first pass draws the board; a button down already then counts.
      {"LeftPressAndRelease", {A(1), A(0)}, "dd", OPENS},
      {"ReleaseOverAnotherCell", {A(1), B(0)}, "d-", NOTHING},
      {"PressIsForgottenAfterAMissedRelease", {A(1), B(0), A(0)}, "d--", NOTHING},
      {"AwayAndBackCounts", {A(1), B(1), A(1), B(1), A2(0)}, "d---d", OPENS},
      {"HeldButtonsDoNotDraw", {A(0), A(1), A(1), B(1)}, "d---", NOTHING},
      {"LeftAndRightTogetherUncover", {A(3), A(0)}, "dd", OPENS},
      {"LeftThenRightUncovers", {A(1), A(3), A(2), A(0)}, "d--d", OPENS},
      {"RightThenLeftFlags", {A(2), A(3), A(1), A(0)}, "d--d", FLAGS},
      {"RightFlags", {A(2), A(0)}, "dd", FLAGS},
      {"MiddleFlags", {A(4), A(0)}, "dd", FLAGS},
      {"RightAndMiddleFlag", {A(6), A(0)}, "dd", FLAGS},
      {"OneButtonStillDownIsNoClick", {A(3), A(1), A(2)}, "d--", NOTHING},
      {"NoPressNoClick", {A(0), A(0)}, "d-", NOTHING},
   };
   for (const ClickCase &c : cases) {
      SCOPED_TRACE(c.name);
      SetUp();
      EXPECT_EQ(run(c.steps), c.draws);
      if (c.outcome == OPENS)
         expect_cell(1, 0, STATE_OPEN, FILL_OPEN);
      else if (c.outcome == FLAGS)
         expect_cell(1, 0, STATE_FLAGGED, FILL_FLAG);
      else
         expect_cell(1, 0, STATE_COVERED, FILL_WALL);
      expect_cell(1, 1, STATE_COVERED, FILL_WALL);  // never clicked
      EXPECT_EQ(revealed_count, c.outcome == OPENS ? 1 : 0);
      EXPECT_EQ(game_over, 0);
   }
}

TEST_F(Play, PointerAtTheFarEdgesMapsToTheLastCells)
{
   run({{399, 399, 2}, {399, 399, 0}});
   expect_cell(19, 19, STATE_FLAGGED, FILL_FLAG);
   run({{399, 0, 4}, {380, 19, 0}});
   expect_cell(19, 0, STATE_FLAGGED, FILL_FLAG);
}

TEST_F(Play, RightClickOnAnOpenCellFlagsItAndLeavesTheCount)
{
   run({A(1), A(0), A(2), A(0)});
   expect_cell(1, 0, STATE_FLAGGED, FILL_FLAG);
   EXPECT_EQ(revealed_count, 1);
   EXPECT_EQ(run({B(1), B(0)}), "-d");  // the next reveal counts anew
   EXPECT_EQ(revealed_count, 1);
}

TEST_F(Play, RightClickOnAFlagKeepsItAndRedraws)
{
   run({A(2), A(0)});
   EXPECT_EQ(run({A(2), A(0)}), "-d");
   expect_cell(1, 0, STATE_FLAGGED, FILL_FLAG);
}

TEST_F(Play, LeftClickOnAFlagOrAnOpenCellReveals)
{
   run({A(2), A(0), A(1), A(0)});
   expect_cell(1, 0, STATE_OPEN, FILL_OPEN);
   EXPECT_EQ(run({A(1), A(0)}), "-d");
   expect_cell(1, 0, STATE_OPEN, FILL_OPEN);
   EXPECT_EQ(revealed_count, 1);
}

TEST_F(Play, MineHitEndsTheGameLost)
{
   run({{5, 5, 2}, {5, 5, 0}});  // a flag gives no protection
   EXPECT_EQ(run({{5, 5, 1}, {5, 5, 0}}), "-d");
   expect_cell(0, 0, STATE_MINE, FILL_FLAG);
   EXPECT_EQ(game_over, 1);
   EXPECT_FALSE(board_cleared());
   EXPECT_FALSE(pass({5, 5, 0}, DECIDED));
   // The last frame shows every mine, the far one too.
   blit(buffer, screen, 0, 0, 0, 0, 400, 400);
   EXPECT_EQ(getpixel(screen, 390, 390), makecol(200, 0, 0));
}

TEST_F(Play, FirstClickThatOpensEverySafeCellWins)
{
   EXPECT_EQ(run({{200, 200, 1}, {200, 200, 0}}), "dd");
   EXPECT_EQ(revealed_count, 398);
   EXPECT_EQ(game_over, 1);
   EXPECT_EQ(getpixel(screen, 10, 10), makecol(200, 0, 0));    // mines shown
   EXPECT_EQ(getpixel(screen, 390, 390), makecol(200, 0, 0));
   EXPECT_FALSE(pass({200, 200, 0}, DECIDED));
}

// 69 mines fill the top rows but for (0, 0), which they shut in: the blank
// click opens the other 330 safe cells, ring included, and (0, 0) is last.
Picture most_mines = {
   ".*******************",
   "********************",
   "********************",
   "**********..........",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
};

TEST_F(Play, SixtyNineMinesWinAtTheLastSafeCell)
{
   load_board(most_mines);
   ASSERT_EQ(mine_count, 69);
   run({{300, 300, 1}, {300, 300, 0}});
   EXPECT_EQ(revealed_count, 330);
   EXPECT_EQ(game_over, 0);
   expect_cell(0, 0, STATE_COVERED, FILL_WALL);
   run({{5, 5, 1}, {5, 5, 0}});
   EXPECT_EQ(revealed_count, 331);
   EXPECT_EQ(game_over, 1);
}

TEST_F(Play, EscapeDownEndsPlayBeforeAnythingElse)
{
   run({A(1)});
   key[KEY_ESC] = 1;
   EXPECT_FALSE(pass(A(0), QUIT));
   expect_cell(1, 0, STATE_COVERED, FILL_WALL);
   game_over = 1;  // a decided game ends before Escape is looked at
   EXPECT_FALSE(pass(A(0), DECIDED));
}

TEST_F(Play, EscapeAtTheFirstPassDrawsNoBoard)
{
   key[KEY_ESC] = 1;
   EXPECT_FALSE(pass(A(0), QUIT));
}

}  // namespace
