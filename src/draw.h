// draw.h: drawing the board and the screens into buffer, and showing them.
#ifndef QUARRYFUSE_DRAW_H
#define QUARRYFUSE_DRAW_H

#include <allegro.h>

constexpr int CELL_PIXELS = 20;  // a cell is 20 x 20 pixels

// The 400 x 400 picture every frame is composed in; the shell creates it.
extern BITMAP *buffer;

// draw_board: all 400 cells and their numbers from the board state; every
// mine is shown once game_over is set. Touches only buffer.
void draw_board();

// present: copies buffer to the screen with the pointer hidden.
void present();

// title_screen: shows the title picture and returns after a key.
void title_screen();

// wait_for_key: returns once a keystroke has come, with the key buffer empty.
void wait_for_key();

// end_screen: the mesh wipe over the last board frame, the result and a key
// wait. Called after every game a click decided.
void end_screen();

#endif
