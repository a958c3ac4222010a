// support.cpp: test start-up on the library's display-less system driver.

#include "support.h"

#include <cstring>

#include <gtest/gtest.h>

#include "draw.h"
#include "headless.h"

// Turns a text picture into board state: mines first, then emptied maps, then flags and walls. The
// maps must exist by then, so main starts the library and calls use_depth before running tests.
char picture_char(Picture picture, int x, int y)
{
   return picture[y][x];
}

void load_board(Picture picture)
{
   // A wrong row length ends only this function, before any board state changes; the calling test
   // goes on.
   for (int y = 0; y < BOARD_SIZE; y++)
      ASSERT_EQ(strlen(picture[y]), size_t(BOARD_SIZE)) << "row " << y;
   mine_count = 0;
   for (int y = 0; y < BOARD_SIZE; y++)
      for (int x = 0; x < BOARD_SIZE; x++) {
         char c = picture_char(picture, x, y);
         mines[cell_index(x, y)] = (c == '*' || c == 'M');
         mine_count += mines[cell_index(x, y)];
      }
   clear_bitmap(state_map);
   clear_bitmap(fill_map);
   clear_bitmap(snapshot_map);
   clear_bitmap(reveal_map);
   revealed_count = 0;
   game_over = 0;
   // This needs its own pass: a cell's count includes mines to its right and below, which the
   // first loop sets later.
   for (int y = 0; y < BOARD_SIZE; y++)
      for (int x = 0; x < BOARD_SIZE; x++) {
         char c = picture_char(picture, x, y);
         // A flag wins over a wall, whatever the count.
         if (c == 'F' || c == 'f' || c == 'M') {
            putpixel(state_map, x, y, STATE_FLAGGED);
            putpixel(fill_map, x, y, FILL_FLAG);
         } else if (count_mines_around(x, y) != 0) {
            putpixel(fill_map, x, y, FILL_WALL);
         }
      }
}

int main(int argc, char **argv)
{
   ::testing::InitGoogleTest(&argc, argv);
   if (!start_headless())
      return 1;
   use_depth(32);
   return RUN_ALL_TESTS();
}
