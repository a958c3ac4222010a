// Laying, counting and revealing, on the real library's memory bitmaps.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "board.h"
#include "support.h"

namespace {

int open_fills()
{
   int n = 0;
   for (int y = 0; y < BOARD_SIZE; y++)
      for (int x = 0; x < BOARD_SIZE; x++)
         n += getpixel(fill_map, x, y) == FILL_OPEN;
   return n;
}

class Board : public ::testing::TestWithParam<int> {
protected:
   void SetUp() override { use_depth(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Depths, Board, ::testing::Values(16, 24, 32));

TEST_P(Board, LayingGivesAFreshConsistentBoard)
{
   int fewest = CELL_COUNT, most = 0;
   for (unsigned seed = 1; seed <= 1000; seed++) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      // Leave the maps as a finished game would, so a missed clear shows.
      clear_to_color(state_map, STATE_FLAGGED);
      clear_to_color(fill_map, FILL_OPEN);
      clear_to_color(snapshot_map, FILL_FLAG);
      clear_to_color(reveal_map, FILL_OPEN);
      revealed_count = 123;
      srand(seed);
      new_board();
      ASSERT_GE(mine_count, 20);
      ASSERT_LE(mine_count, 69);
      fewest = std::min(fewest, int(mine_count));
      most = std::max(most, int(mine_count));
      int laid = 0;
      for (int y = 0; y < BOARD_SIZE; y++)
         for (int x = 0; x < BOARD_SIZE; x++) {
            int m = mines[cell_index(x, y)];
            ASSERT_TRUE(m == 0 || m == 1);
            laid += m;
            int wall = count_mines_around(x, y) != 0 ? FILL_WALL : FILL_BLANK;
            ASSERT_EQ(getpixel(fill_map, x, y), wall) << x << "," << y;
            ASSERT_EQ(getpixel(state_map, x, y), STATE_COVERED);
            ASSERT_EQ(getpixel(snapshot_map, x, y), 0);
            ASSERT_EQ(getpixel(reveal_map, x, y), 0);
         }
      ASSERT_EQ(laid, mine_count);
      ASSERT_EQ(revealed_count, 0);
   }
   // A thousand boards reach both ends of the range.
   EXPECT_EQ(fewest, 20);
   EXPECT_EQ(most, 69);
}

TEST_P(Board, LayingFollowsTheSeed)
{
   srand(42);
   new_board();
   std::vector<int8_t> first(mines, mines + CELL_COUNT);
   int first_count = mine_count;
   new_board();  // the next game draws on from the same sequence
   std::vector<int8_t> second(mines, mines + CELL_COUNT);
   srand(42);
   new_board();
   EXPECT_EQ(std::vector<int8_t>(mines, mines + CELL_COUNT), first);
   EXPECT_EQ(mine_count, first_count);
   EXPECT_NE(first, second);
}

// Corners, edges and the inside; the mine at (19, 5) sits just before (0, 6)
// in index order and must not count for it.
Picture counting_board = {
   "**................**",
   "**................**",
   "....................",
   "....................",
   "....................",
   "...................*",
   "....................",
   "....***.............",
   "....***.............",
   "....***.............",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   ".........***......**",
   ".........***......**",
};

TEST_P(Board, CountingAtCornersEdgesAndInside)
{
   load_board(counting_board);
   struct {
      int x, y, count;
   } rows[] = {
      {0, 0, 4},   {19, 0, 4},  {19, 19, 4}, {0, 19, 0},  // corners
      {2, 0, 2},   {2, 2, 1},   {10, 19, 6}, {10, 17, 3}, // edges, near
      {0, 6, 0},   {0, 5, 0},   {18, 6, 1},  {19, 4, 1},  // no wrap-around
      {5, 8, 9},   {5, 7, 6},   {3, 8, 3},   {7, 10, 1},  // inside
      {12, 12, 0},
   };
   for (auto row : rows) {
      SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
      EXPECT_EQ(count_mines_around(row.x, row.y), row.count);
   }
}

// What the player does to a cell: a left click reaches reveal_cell, a flag
// is what the play loop writes for any other click.
struct Action {
   bool flag;
   int x, y;
};

struct RevealCase {
   const char *name;
   const char *const *picture;
   std::vector<Action> actions;  // in this order
};

void PrintTo(const RevealCase &c, std::ostream *os)
{
   *os << c.name;
}

void act(const Action &a)
{
   if (!a.flag) {
      reveal_cell(a.x, a.y);
      return;
   }
   putpixel(state_map, a.x, a.y, STATE_FLAGGED);
   putpixel(fill_map, a.x, a.y, FILL_FLAG);
}

// Every cell ends as the picture says: 'o' and 'f' open, flags and mines as
// they were, '.' covered; the maps agree and the count is of FILL_OPEN.
void expect_revealed(const RevealCase &c)
{
   int opened = 0;
   for (int y = 0; y < BOARD_SIZE; y++)
      for (int x = 0; x < BOARD_SIZE; x++) {
         SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
         char ch = picture_char(c.picture, x, y);
         int state = STATE_COVERED;
         int fill = count_mines_around(x, y) ? FILL_WALL : FILL_BLANK;
         if (ch == 'o' || ch == 'f') {
            state = STATE_OPEN;
            fill = FILL_OPEN;
            opened++;
         } else if (ch == 'F' || ch == 'M') {
            state = STATE_FLAGGED;
            fill = FILL_FLAG;
         }
         EXPECT_EQ(getpixel(state_map, x, y), state);
         EXPECT_EQ(getpixel(fill_map, x, y), fill);
      }
   EXPECT_EQ(revealed_count, opened);
   EXPECT_EQ(revealed_count, open_fills());
}

Picture lone_mine = {
   "*o..................",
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
   "....................",
};

// A blank corner cell: the strip of blank cells in column 0 floods, and
// the ring around it opens; nothing past the edge is touched.
Picture corner_strip = {
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "*.*.................",
   "..*.................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
};

Picture bottom_band = {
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
   "********************",
   "oooooooooooooooooooo",
   "oooooooooooooooooooo",
   "oooooooooooooooooooo",
};

// (5, 5) and (6, 6) are blank and touch only at a corner: the first
// opens the second through the ring without flooding on from it, and a
// click on the second then changes nothing.
Picture corner_touch = {
   "....................",
   "....................",
   "....................",
   ".....*..............",
   "....ooo*............",
   "...*ooo.............",
   "....ooo.*...........",
   "....*...............",
   "......*.............",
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

// A flag on the blank strip stops the flood; the ring takes the flag
// off, and the strip beyond it stays covered. The flagged numbered cell
// beside the strip opens too.
Picture strip_with_flags = {
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*foo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ofo*............",
   "...*...*............",
   "...*...*............",
   "...*...*............",
   "...*...*............",
   "...*...*............",
   "...*...*............",
   "...*...*............",
   "...*...*............",
   "...*...*............",
};

// The recount takes in every open cell: 3 single reveals, then a blank
// reveal of 22 more cells leaves 25.
Picture corner_strip_and_singles = {
   "oo*o................",
   "oo*o................",
   "oo*o................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "oo*.................",
   "*.*.................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
};

// A left click on a flagged blank cell floods the blank strip as if the
// cell were covered; the flags joined to it, down to a flagged mine, are
// not flooded, and the mine stays shut.
Picture strip_with_flagged_mine = {
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...Mffo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
   "...*ooo*............",
};

const RevealCase reveal_cases[] = {
   {"SingleNumberedCell", lone_mine, {{false, 1, 0}}},
   {"BlankRegionAndItsRingFromACorner", corner_strip, {{false, 0, 0}}},
   {"BlankRegionAlongTheBottomEdge", bottom_band, {{false, 10, 19}}},
   {"BlanksTouchingAtACorner", corner_touch, {{false, 5, 5}, {false, 6, 6}}},
   {"FlagInARegionStopsTheFlood", strip_with_flags, {{false, 5, 0}}},
   {"RecountKeepsEarlierReveals", corner_strip_and_singles,
    {{false, 3, 0}, {false, 3, 1}, {false, 3, 2}, {false, 0, 0}}},
   {"FlaggedBlankCellNextToFlaggedMine", strip_with_flagged_mine, {{false, 5, 5}}},
   // Opened, flagged, then clicked again: the flag comes off, and the cells
   // around open as for any blank cell.
   {"FlaggedOpenBlankCellReopens", bottom_band,
    {{false, 10, 19}, {true, 10, 18}, {false, 10, 18}}},
};

const RevealCase &reveal_case(const std::string &name)
{
   for (const RevealCase &c : reveal_cases)
      if (name == c.name)
         return c;
   abort();
}

class Reveal : public ::testing::TestWithParam<RevealCase> {
protected:
   void SetUp() override { use_depth(16); }
};

TEST_P(Reveal, OpensWhatThePictureSays)
{
   const RevealCase &c = GetParam();
   load_board(c.picture);
   for (const Action &a : c.actions)
      act(a);
   expect_revealed(c);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Reveal, ::testing::ValuesIn(reveal_cases),
                         [](const ::testing::TestParamInfo<RevealCase> &p) {
                            return std::string(p.param.name);
                         });

TEST(Reveal, RecountPassesThroughEveryStep)
{
   use_depth(24);
   const RevealCase &c = reveal_case("RecountKeepsEarlierReveals");
   load_board(c.picture);
   int expected[] = {1, 2, 3, 25};
   for (int i = 0; i < 4; i++) {
      act(c.actions[i]);
      EXPECT_EQ(revealed_count, expected[i]) << "after click " << i;
   }
}

TEST(Reveal, ClickingAnOpenCellChangesNothing)
{
   use_depth(32);
   const RevealCase &c = reveal_case("BlanksTouchingAtACorner");
   load_board(c.picture);
   reveal_cell(5, 5);
   for (auto [x, y] : std::vector<std::pair<int, int>>{{5, 4}, {5, 5}}) {
      reveal_cell(x, y);  // an open numbered cell, then an open blank one
      EXPECT_EQ(revealed_count, 9);
   }
   expect_revealed(c);
}

TEST(Reveal, FlagOnAnOpenCellLeavesTheCountAtTheNextReveal)
{
   use_depth(16);
   load_board(reveal_case("SingleNumberedCell").picture);
   act({false, 1, 0});
   act({true, 1, 0});
   EXPECT_EQ(revealed_count, 1);  // unchanged until the next reveal
   reveal_cell(0, 1);             // another numbered cell
   EXPECT_EQ(revealed_count, 1);
   EXPECT_EQ(getpixel(state_map, 1, 0), STATE_FLAGGED);
}

}  // namespace
