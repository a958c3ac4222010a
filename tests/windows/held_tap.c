/* held_tap: a Windows program of the library's that looks at the mouse
 * only now and then, held between its looks by a wait of its own rather
 * than asleep in the library's rest, as a game is held waiting for Wine's
 * drawing thread on a busy machine. A tap given while it is held (a press
 * and its release together) must still show it the press at its next look.
 * Shows a black window, white once it has seen the pointer inside; once
 * Escape is down, exits with the number of presses of the right button it
 * saw; 100 if the library does not start.
 */
#include <allegro.h>
#include <winalleg.h>

#define HELD_MS   2000   /* how long each wait holds the program */
#define LOOK_MS   5      /* how long each look polls, running */

int main(void)
{
   HANDLE never = CreateEvent(NULL, TRUE, FALSE, NULL);
   int seen = 0, was_down = 0, pointed = 0;
   DWORD from;

   if (allegro_init() != 0 || install_keyboard() != 0 || install_mouse() < 0 ||
       install_timer() != 0)
      return 100;
   set_window_title("held_tap");
   set_color_depth(desktop_color_depth());
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 400, 400, 0, 0) != 0)
      return 100;
   clear_to_color(screen, makecol(0, 0, 0));

   for (;;) {
      WaitForSingleObject(never, HELD_MS);
      from = GetTickCount();
      while (GetTickCount() - from < LOOK_MS) {
         int down = (mouse_b & 2) != 0;
         if (down && !was_down)
            seen++;
         was_down = down;
         if (!pointed && mouse_x > 0 && mouse_y > 0) {
            clear_to_color(screen, makecol(255, 255, 255));
            pointed = 1;
         }
         if (key[KEY_ESC])
            return seen;
      }
   }
}
END_OF_MAIN()
