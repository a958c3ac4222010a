/* dpi_change: a program of the library's in its window at the monitor's
 * scale, whose monitor then takes another resolution, as Windows tells a
 * window moved to a monitor of another (WM_DPICHANGED, which Wine, with
 * one resolution for every monitor, never sends by itself). The window's
 * inside must take each new scale, and position_mouse() must put the
 * system's pointer in the middle of its pixel's block at it. Run where
 * the resolution is 192 dpi and the screen holds 800 x 800 with the
 * frame. Exits with 0 when all hold; 3 and more for the first that does
 * not; 2 if the library does not start. */
#include <allegro.h>
#include <winalleg.h>

#define SIDE 400
#define DPI_CHANGED 0x02E0 /* WM_DPICHANGED, from Windows 8.1 */
#define LANDING_MS 5000
#define POLL_MS 10

/* inside_is: whether the window's inside is side x side. */
static int inside_is(HWND wnd, int side)
{
   RECT inside;
   GetClientRect(wnd, &inside);
   return inside.right == side && inside.bottom == side;
}

/* pointer_lands: whether the game's pixel x, y puts the system's pointer
 * in the middle of that pixel's block at the scale. Wine on a busy machine
 * may still tell the pointer's place before the move for a while (the X
 * server's report of the last move comes in after this one), so the place
 * is read until it is the block's middle, for at most LANDING_MS. */
static int pointer_lands(HWND wnd, int x, int y, int scale)
{
   POINT origin = {0, 0}, at;
   DWORD start = GetTickCount();
   position_mouse(x, y);
   ClientToScreen(wnd, &origin);
   do {
      GetCursorPos(&at);
      if (at.x == origin.x + x * scale + scale / 2 && at.y == origin.y + y * scale + scale / 2)
         return 1;
      Sleep(POLL_MS);
   } while (GetTickCount() - start < LANDING_MS);
   return 0;
}

/* change_to: the window's monitor at the resolution, the window where it is. */
static void change_to(HWND wnd, int dpi)
{
   RECT where;
   GetWindowRect(wnd, &where);
   SendMessage(wnd, DPI_CHANGED, MAKEWPARAM(dpi, dpi), (LPARAM)&where);
}

int main(void)
{
   static const struct {
      int dpi, scale;
   } steps[] = {{96, 1}, {192, 2}, {288, 2}};
   HWND wnd;
   int i;

   if (allegro_init() != 0 || install_keyboard() != 0 || install_mouse() < 0)
      return 2;
   set_color_depth(16);
   if (set_gfx_mode(GFX_DIRECTX_WIN, SIDE, SIDE, 0, 0) != 0)
      return 2;
   wnd = win_get_window();
   if (!inside_is(wnd, 2 * SIDE) || !pointer_lands(wnd, 100, 50, 2))
      return 3;
   for (i = 0; i < (int)(sizeof(steps) / sizeof(steps[0])); i++) {
      change_to(wnd, steps[i].dpi);
      if (!inside_is(wnd, steps[i].scale * SIDE) || !pointer_lands(wnd, 100, 50, steps[i].scale))
         return 4 + i;
   }
   return 0;
}
END_OF_MAIN()
