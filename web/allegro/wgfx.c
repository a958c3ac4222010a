/*
 *  Graphics driver for the web platform: the screen is a framebuffer in
 *  memory, which the page's painter copies into its canvas whenever the
 *  frame count has moved on. Every drawing on the screen goes through the
 *  bank switchers, so they are where the count moves, and the end of each
 *  drawing wakes the painter.
 */

#include <limits.h>
#include <string.h>
#include <emscripten/threading.h>

#include "aintweb.h"

#define WEB_MAX_SIDE    4096

static BITMAP *web_gfx_init(int w, int h, int v_w, int v_h, int color_depth);
static void web_gfx_exit(BITMAP *b);

static GFX_DRIVER gfx_web =
{
   GFX_WEB,
   empty_string,
   empty_string,
   "Web canvas",
   web_gfx_init,
   web_gfx_exit,
   NULL, /* scroll */
   NULL, /* vsync */
   NULL, /* set_palette: no 8-bit modes */
   NULL, /* request_scroll */
   NULL, /* poll_scroll */
   NULL, /* enable_triple_buffer */
   NULL, /* create_video_bitmap */
   NULL, /* destroy_video_bitmap */
   NULL, /* show_video_bitmap */
   NULL, /* request_video_bitmap */
   NULL, /* create_system_bitmap */
   NULL, /* destroy_system_bitmap */
   NULL, /* set_mouse_sprite */
   NULL, /* show_mouse: the library draws the pointer itself */
   NULL, /* hide_mouse */
   NULL, /* move_mouse */
   NULL, /* drawing_mode */
   NULL, /* save_video_state */
   NULL, /* restore_video_state */
   NULL, /* set_blender_mode */
   NULL, /* fetch_mode_list: any size will do */
   0, 0, /* physical size, set by init */
   TRUE, /* linear */
   0,    /* bank_size */
   0,    /* bank_gran */
   0,    /* vid_mem */
   0,    /* vid_phys_base */
   TRUE  /* windowed */
};

_DRIVER_INFO _web_gfx_driver_list[] =
{
   {  GFX_WEB,  &gfx_web,  TRUE  },
   {  0,        NULL,      0     }
};

WEB_SCREEN _web_screen;



/* next_frame:
 *  Moves the frame count on. Two threads draw (the game's and the one that
 *  draws the pointer), so the count is one atomic step, and it publishes
 *  every pixel written before it to the page that reads it.
 */
static void next_frame(void)
{
   __atomic_fetch_add(&_web_screen.frame, 1, __ATOMIC_RELEASE);
}



/* drawn:
 *  A drawing is done: the count moves on and the painter, waiting on it,
 *  wakes to copy the picture at once.
 */
static void drawn(void)
{
   next_frame();
   emscripten_futex_wake(&_web_screen.frame, INT_MAX);
}



/* web_write_line:
 *  The bank switcher for writing: the line's address, after marking the
 *  screen as being drawn on.
 */
static uintptr_t web_write_line(BITMAP *bmp, int line)
{
   next_frame();
   return (uintptr_t)bmp->line[line];
}



/* web_unwrite_line:
 *  Called once a drawing is done: the count moves on again, so that a
 *  painter that copied the screen half-way through the drawing copies it
 *  once more.
 */
static void web_unwrite_line(BITMAP *bmp)
{
   (void)bmp;
   drawn();
}



/* set_field_shifts:
 *  Tells the page where the library packs each colour at this depth.
 */
static void set_field_shifts(int color_depth)
{
   switch (color_depth) {
      case 15:
         _web_screen.r_shift = _rgb_r_shift_15;
         _web_screen.g_shift = _rgb_g_shift_15;
         _web_screen.b_shift = _rgb_b_shift_15;
         break;
      case 16:
         _web_screen.r_shift = _rgb_r_shift_16;
         _web_screen.g_shift = _rgb_g_shift_16;
         _web_screen.b_shift = _rgb_b_shift_16;
         break;
      case 24:
         _web_screen.r_shift = _rgb_r_shift_24;
         _web_screen.g_shift = _rgb_g_shift_24;
         _web_screen.b_shift = _rgb_b_shift_24;
         break;
      default:
         _web_screen.r_shift = _rgb_r_shift_32;
         _web_screen.g_shift = _rgb_g_shift_32;
         _web_screen.b_shift = _rgb_b_shift_32;
         break;
   }
}



/* web_gfx_init:
 *  Sets a mode of any size at 15, 16, 24 or 32 bits per pixel, with no
 *  virtual screen beyond the visible one.
 */
static BITMAP *web_gfx_init(int w, int h, int v_w, int v_h, int color_depth)
{
   int bpp = BYTES_PER_PIXEL(color_depth);
   unsigned char *pixels;
   BITMAP *b;

   if (color_depth == 8) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported color depth"));
      return NULL;
   }
   if (w <= 0 || h <= 0 || w > WEB_MAX_SIDE || h > WEB_MAX_SIDE || v_w > w || v_h > h) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported screen size"));
      return NULL;
   }

   pixels = _AL_MALLOC_ATOMIC(w * h * bpp);
   if (!pixels) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   memset(pixels, 0, w * h * bpp);

   b = _make_bitmap(w, h, (uintptr_t)pixels, &gfx_web, color_depth, w * bpp);
   if (!b) {
      _AL_FREE(pixels);
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   b->write_bank = web_write_line;
   b->vtable->unwrite_bank = web_unwrite_line;

   gfx_web.w = w;
   gfx_web.h = h;
   gfx_web.vid_mem = w * h * bpp;

   set_field_shifts(color_depth);
   _web_screen.pixels = (uintptr_t)pixels;
   _web_screen.pitch = w * bpp;
   _web_screen.depth = color_depth;
   _web_screen.h = h;
   __atomic_store_n(&_web_screen.w, w, __ATOMIC_RELEASE);
   drawn();

   return b;
}



/* web_gfx_exit:
 *  The painter stops copying before the framebuffer goes.
 */
static void web_gfx_exit(BITMAP *b)
{
   (void)b;
   __atomic_store_n(&_web_screen.w, 0, __ATOMIC_RELEASE);
   _AL_FREE((void *)_web_screen.pixels);
   _web_screen.pixels = 0;
   drawn();
}



/* web_screen_state:
 *  Where the page finds the screen. Called by the page's glue.
 */
WEB_SCREEN *web_screen_state(void)
{
   return &_web_screen;
}
