/*
 *  Mouse driver for the web platform: the page gives the pointer's place
 *  in screen pixels and the buttons held, as the library's bits.
 */

#include "aintweb.h"

static int web_mouse_init(void);
static void web_mouse_exit(void);
static void web_mouse_position(int x, int y);
static void web_mouse_set_range(int x1, int y1, int x2, int y2);
static void web_mouse_get_mickeys(int *mickeyx, int *mickeyy);

static MOUSE_DRIVER mouse_web =
{
   MOUSE_WEB,
   empty_string,
   empty_string,
   "Web mouse",
   web_mouse_init,
   web_mouse_exit,
   NULL, /* poll */
   NULL, /* timer_poll */
   web_mouse_position,
   web_mouse_set_range,
   NULL, /* set_speed: the browser's own */
   web_mouse_get_mickeys,
   NULL, /* analyse_data */
   NULL, /* enable_hardware_cursor: the library draws the pointer */
   NULL  /* select_system_cursor */
};

_DRIVER_INFO _web_mouse_driver_list[] =
{
   {  MOUSE_WEB,  &mouse_web,  TRUE  },
   {  0,          NULL,        0     }
};

static int mouse_minx = 0;           /* the range, in screen pixels */
static int mouse_miny = 0;
static int mouse_maxx = 319;
static int mouse_maxy = 199;
static int mickey_x = 0;             /* moves not yet asked for */
static int mickey_y = 0;



/* web_mouse_handler:
 *  Called from the background thread with each pointer event of the page;
 *  x below 0 leaves the pointer where it is.
 */
static void web_mouse_handler(int x, int y, int buttons)
{
   if (x >= 0) {
      x = CLAMP(mouse_minx, x, mouse_maxx);
      y = CLAMP(mouse_miny, y, mouse_maxy);
      mickey_x += x - _mouse_x;
      mickey_y += y - _mouse_y;
      _mouse_x = x;
      _mouse_y = y;
   }
   _mouse_b = buttons & 7;
   _handle_mouse_input();
}



/* web_mouse_init:
 *  Three buttons: the page passes on every one a mouse has.
 */
static int web_mouse_init(void)
{
   _web_mouse_handler = web_mouse_handler;
   return 3;
}



static void web_mouse_exit(void)
{
   _web_mouse_handler = NULL;
}



static void web_mouse_position(int x, int y)
{
   _mouse_x = x;
   _mouse_y = y;
   mickey_x = mickey_y = 0;
}



static void web_mouse_set_range(int x1, int y1, int x2, int y2)
{
   mouse_minx = x1;
   mouse_miny = y1;
   mouse_maxx = x2;
   mouse_maxy = y2;
   _mouse_x = CLAMP(mouse_minx, _mouse_x, mouse_maxx);
   _mouse_y = CLAMP(mouse_miny, _mouse_y, mouse_maxy);
}



static void web_mouse_get_mickeys(int *mickeyx, int *mickeyy)
{
   *mickeyx = mickey_x;
   *mickeyy = mickey_y;
   mickey_x = mickey_y = 0;
}
