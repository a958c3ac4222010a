// board.cpp: laying a board, counting mines and opening cells.
//
// The four grid maps are bitmaps used as integer grids: pixel (x, y) holds
// the code of cell (x, y). The blank reveal leans on the library's floodfill,
// which says nothing about what it changed, hence the snapshot to compare.

#include "board.h"

#include <cstdlib>

int8_t mines[CELL_COUNT];
int32_t mine_count;
int32_t revealed_count;
int32_t game_over;
BITMAP *state_map;
BITMAP *fill_map;
BITMAP *snapshot_map;
BITMAP *reveal_map;

constexpr int MIN_MINES = 20;
constexpr int MINE_SPREAD = 50;  // so 20 to 69 mines

static bool on_board(int x, int y)
{
   return x >= 0 && x < BOARD_SIZE && y >= 0 && y < BOARD_SIZE;
}

static void copy_map(BITMAP *from, BITMAP *to)
{
   blit(from, to, 0, 0, 0, 0, BOARD_SIZE, BOARD_SIZE);
}

// lay_mines: mine_count distinct cells, drawn from the one rand sequence of
// the run; with at most 69 of 400 cells taken, the redraws always end.
static void lay_mines()
{
   for (int i = 0; i < CELL_COUNT; i++)
      mines[i] = 0;
   for (int n = 0; n < mine_count; n++) {
      int i = rand() % CELL_COUNT;
      while (mines[i])
         i = rand() % CELL_COUNT;
      mines[i] = 1;
   }
}

void new_board()
{
   mine_count = MIN_MINES + rand() % MINE_SPREAD;
   clear_bitmap(state_map);
   clear_bitmap(fill_map);
   clear_bitmap(snapshot_map);
   clear_bitmap(reveal_map);
   revealed_count = 0;
   lay_mines();
   // Every mine and every cell next to one walls the flood in.
   for (int y = 0; y < BOARD_SIZE; y++)
      for (int x = 0; x < BOARD_SIZE; x++)
         if (count_mines_around(x, y) != 0)
            putpixel(fill_map, x, y, FILL_WALL);
}

int count_mines_around(int x, int y)
{
   int n = 0;
   for (int i = x - 1; i <= x + 1; i++)
      for (int j = y - 1; j <= y + 1; j++)
         if (on_board(i, j))
            n += mines[cell_index(i, j)];
   return n;
}

static int count_open_fills()
{
   int n = 0;
   for (int y = 0; y < BOARD_SIZE; y++)
      for (int x = 0; x < BOARD_SIZE; x++)
         if (getpixel(fill_map, x, y) == FILL_OPEN)
            n++;
   return n;
}

// mark_safe_neighbours: marks open in reveal_map every mine-free cell of the
// 3 x 3 block on (x, y).
static void mark_safe_neighbours(int x, int y)
{
   for (int i = x - 1; i <= x + 1; i++)
      for (int j = y - 1; j <= y + 1; j++)
         if (on_board(i, j) && !mines[cell_index(i, j)])
            putpixel(reveal_map, i, j, FILL_OPEN);
}

// reveal_blank: floods the blank region of (x, y) in fill_map, then opens
// the ring of mine-free cells around every cell the flood changed. The ring
// is marked in reveal_map, not fill_map, so the marks never join the
// comparison with the snapshot. The recount takes in every open cell of the
// board, earlier reveals too.
static void reveal_blank(int x, int y)
{
   // A flag on a blank cell is lifted first: seeded on FILL_FLAG, the flood
   // would run over the neighbouring flags, and those may hide mines.
   if (getpixel(fill_map, x, y) == FILL_FLAG)
      putpixel(fill_map, x, y, FILL_BLANK);
   copy_map(fill_map, snapshot_map);
   floodfill(fill_map, x, y, FILL_OPEN);
   copy_map(fill_map, reveal_map);
   for (int j = 0; j < BOARD_SIZE; j++)
      for (int i = 0; i < BOARD_SIZE; i++)
         if (getpixel(fill_map, i, j) != getpixel(snapshot_map, i, j))
            mark_safe_neighbours(i, j);
   revealed_count = 0;
   for (int j = 0; j < BOARD_SIZE; j++)
      for (int i = 0; i < BOARD_SIZE; i++)
         if (getpixel(reveal_map, i, j) == FILL_OPEN) {
            putpixel(state_map, i, j, STATE_OPEN);
            revealed_count++;
         }
   copy_map(reveal_map, fill_map);
}

void reveal_cell(int x, int y)
{
   if (count_mines_around(x, y) == 0) {
      reveal_blank(x, y);
      return;
   }
   putpixel(state_map, x, y, STATE_OPEN);
   putpixel(fill_map, x, y, FILL_OPEN);
   revealed_count = count_open_fills();
}

bool board_cleared()
{
   return mine_count + revealed_count > CELL_COUNT - 1;
}
