// headless.cpp: the library without a display, for tests and benchmarks.

#include "headless.h"

#include <cerrno>
#include <cstdlib>

#include <allegro.h>

#include "board.h"
#include "draw.h"

// The display-less system has no keyboard driver, and without one readkey
// leaves the key buffer alone. A driver with no methods lets the library's
// own key buffer run: simulate_keypress fills it, readkey empties it.
static KEYBOARD_DRIVER inert_keyboard = {};

bool start_headless()
{
   if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
      return false;
   keyboard_driver = &inert_keyboard;
   // Text over a transparent background, as the game sets it at start-up.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
   text_mode(-1);
#pragma GCC diagnostic pop
   return true;
}

static void replace(BITMAP *&bitmap, int w, int h)
{
   if (bitmap)
      destroy_bitmap(bitmap);
   bitmap = create_bitmap(w, h);
}

void use_depth(int depth)
{
   set_color_depth(depth);
   replace(buffer, 400, 400);
   replace(screen, 400, 400);
   replace(state_map, BOARD_SIZE, BOARD_SIZE);
   replace(fill_map, BOARD_SIZE, BOARD_SIZE);
   replace(snapshot_map, BOARD_SIZE, BOARD_SIZE);
   replace(reveal_map, BOARD_SIZE, BOARD_SIZE);
}
