/* inactive_start: a Windows program of the library's whose window loses
 * the activation after its mode is set and before its first picture, as a
 * game's does when the player clicks another window while it starts. Its
 * first picture, a white window drawn in one blit, must reach the window
 * all the same; its next drawing, a grey window, must wait until the
 * window is active again, as the library's pause in the background has it.
 * Exits with 0 once the grey picture is drawn with the window active; 3 if
 * it was drawn while the window was still inactive; 4 if the window never
 * lost the activation; 2 if the library does not start. */
#include <allegro.h>
#include <winalleg.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintwin.h>
#include "another_window.h"

#define SIDE 400

/* show: the whole window in one colour, in one blit. */
static void show(BITMAP *picture, int r, int g, int b)
{
   clear_to_color(picture, makecol(r, g, b));
   blit(picture, screen, 0, 0, 0, 0, SIDE, SIDE);
}

int main(void)
{
   BITMAP *picture;

   if (allegro_init() != 0)
      return 2;
   set_color_depth(16);
   if (set_gfx_mode(GFX_DIRECTX_WIN, SIDE, SIDE, 0, 0) != 0)
      return 2;
   picture = create_bitmap(SIDE, SIDE);
   if (!activate_another_window())
      return 4;
   show(picture, 255, 255, 255);
   /* Wine, with no window manager, now and then hands the activation back
    * for a moment as the focus settles: the grey must begin inactive. */
   if (_win_app_foreground && !activate_another_window())
      return 4;
   show(picture, 128, 128, 128);
   return _win_app_foreground ? 0 : 3;
}
END_OF_MAIN()
