// support.h: the library without a display, and boards drawn as pictures.
#ifndef QUARRYFUSE_TEST_SUPPORT_H
#define QUARRYFUSE_TEST_SUPPORT_H

#include <allegro.h>

#include "board.h"
#include "headless.h"

// A board as 20 rows of 20 characters, one a cell:
//   '*' a covered mine      'M' a flagged mine
//   '.' a covered safe cell 'F' a flagged safe cell
//   'o' a covered safe cell that the test expects to open
//   'f' a flagged safe cell that the test expects to open
using Picture = const char *const[BOARD_SIZE];

// load_board: lays the picture's mines and flags as a game would have them:
// walls where a count is not 0, every other cell covered, nothing open.
void load_board(Picture picture);

// picture_char: the character of cell (x, y).
char picture_char(Picture picture, int x, int y);

#endif
