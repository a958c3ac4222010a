// floor.cpp: the least an Allegro 4 program can do for a click. It sets
// the same display as the game, shows one picture, and on each release of
// the buttons over the window paints the cell under the pointer and copies
// the whole buffer to the screen, polling without pause as the game does.
// Escape held ends it.

#include <allegro.h>

int main()
{
   if (allegro_init() != 0)
      return 1;
   install_mouse();
   install_keyboard();
   set_color_depth(16);
   if (set_gfx_mode(GFX_AUTODETECT, 400, 400, 0, 0) < 0)
      return 1;
   BITMAP *buffer = create_bitmap(SCREEN_W, SCREEN_H);
   show_mouse(screen);
   clear_to_color(buffer, makecol(0, 64, 0));
   scare_mouse();
   blit(buffer, screen, 0, 0, 0, 0, 400, 400);
   unscare_mouse();
   int was_down = 0;
   while (!key[KEY_ESC]) {
      int down = mouse_b;
      if (was_down && !down) {
         int x = mouse_x / 20 * 20, y = mouse_y / 20 * 20;
         rectfill(buffer, x, y, x + 19, y + 19, makecol(0, 200, 0));
         scare_mouse();
         blit(buffer, screen, 0, 0, 0, 0, 400, 400);
         unscare_mouse();
      }
      was_down = down;
   }
   destroy_bitmap(buffer);
   return 0;
}
END_OF_MAIN()
