// headless.cpp: the library without a display, for tests and benchmarks.

#include "headless.h"

#include <cerrno>
#include <cstdlib>

#include <allegro.h>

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
