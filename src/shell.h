// shell.h: start-up, the play loop and shutdown, called by main.
#ifndef QUARRYFUSE_SHELL_H
#define QUARRYFUSE_SHELL_H

#include <cstdint>

constexpr int32_t NO_PRESS = -1;

// The click recogniser and the redraw flag; they outlive each game. Tests
// set them to start a game from a known state.
extern int32_t pressed_cell;      // cell index under the pointer at the press
extern uint32_t pressed_buttons;  // mouse_b bits at the press
extern int32_t redraw;            // 1: draw and present at the end of the pass

enum pass_result { PLAYING, DECIDED, QUIT };

// init_game: the library, mouse, keyboard, seed, display and the five
// surfaces. On failure it says why on stderr and ends the process with 1.
void init_game();

// start_play: readies the play loop for a new game.
void start_play();

// play_pass: one pass of the play loop; DECIDED once game_over is set,
// QUIT while Escape is down, PLAYING otherwise.
pass_result play_pass();

// shutdown_game: destroys the five surfaces.
void shutdown_game();

#endif
