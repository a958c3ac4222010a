// board.h: the mines, the grid maps and their codes, and the operations on them.
#ifndef QUARRYFUSE_BOARD_H
#define QUARRYFUSE_BOARD_H

#include <allegro.h>
#include <cstdint>

constexpr int BOARD_SIZE = 20;                       // cells per side
constexpr int CELL_COUNT = BOARD_SIZE * BOARD_SIZE;  // 400

// State codes, held in state_map: what the player sees of a cell.
constexpr int STATE_COVERED = 0;
constexpr int STATE_OPEN = 1;
constexpr int STATE_FLAGGED = 2;
constexpr int STATE_MINE = 3;  // the mine the player uncovered

// Fill codes, held in fill_map: what the flood of a blank reveal may cover.
constexpr int FILL_BLANK = 0;  // covered, no mine in its 3 x 3 block
constexpr int FILL_WALL = 10;  // covered, a mine in its 3 x 3 block
constexpr int FILL_OPEN = 20;
constexpr int FILL_FLAG = 30;

// Board data, one game's worth; the shell creates and destroys the maps.
extern int8_t mines[CELL_COUNT];  // 1 where a mine lies, by cell index
extern int32_t mine_count;        // 20 to 69
extern int32_t revealed_count;    // cells of fill_map holding FILL_OPEN
extern int32_t game_over;         // 1 once the game is decided; set by the shell
extern BITMAP *state_map;         // 20 x 20 grid maps, one code a pixel
extern BITMAP *fill_map;
extern BITMAP *snapshot_map;      // fill_map just before a flood
extern BITMAP *reveal_map;        // fill_map after a flood, plus the ring

inline int cell_index(int x, int y) { return x + BOARD_SIZE * y; }

// new_board: lays a fresh board of 20 to 69 mines, every cell covered.
// Called by the game cycle before each title screen.
void new_board();

// count_mines_around: mines in the 3 x 3 block on (x, y), itself included.
int count_mines_around(int x, int y);

// reveal_cell: opens a mine-free cell, and its blank region when its count
// is 0. Called by the play loop on a left click; never given a mine.
void reveal_cell(int x, int y);

// board_cleared: true once every mine-free cell is open.
bool board_cleared();

#endif
