/*
 *  System driver for the web platform: the library as a WebAssembly
 *  program in a page, its main function on a worker thread.
 *
 *  Everything that moves by itself runs on the Unix port's threads: the
 *  background manager drains the page's input ring every 10 ms, and the
 *  pthread timer serves the timers (the software mouse pointer among
 *  them). There is no window to name, no desktop to ask, no signal to
 *  catch.
 */

#include <stdio.h>
#include <sched.h>

#include "aintweb.h"

static int web_sysdrv_init(void);
static void web_sysdrv_exit(void);
static void web_sysdrv_message(AL_CONST char *msg);
static int web_sysdrv_display_switch_mode(int mode);
static int web_sysdrv_desktop_color_depth(void);
static void web_sysdrv_get_gfx_safe_mode(int *driver, struct GFX_MODE *mode);
static void web_sysdrv_yield_timeslice(void);
static _DRIVER_INFO *web_sysdrv_gfx_drivers(void);
static _DRIVER_INFO *web_sysdrv_keyboard_drivers(void);
static _DRIVER_INFO *web_sysdrv_mouse_drivers(void);
static _DRIVER_INFO *web_sysdrv_timer_drivers(void);

SYSTEM_DRIVER system_web =
{
   SYSTEM_WEB,
   empty_string,
   empty_string,
   "Web page",
   web_sysdrv_init,
   web_sysdrv_exit,
   _unix_get_executable_name,
   _unix_find_resource,
   NULL, /* set_window_title: the page has its own */
   NULL, /* set_close_button_callback */
   web_sysdrv_message,
   NULL, /* assert */
   NULL, /* save_console_state */
   NULL, /* restore_console_state */
   NULL, /* create_bitmap */
   NULL, /* created_bitmap */
   NULL, /* create_sub_bitmap */
   NULL, /* created_sub_bitmap */
   NULL, /* destroy_bitmap */
   NULL, /* read_hardware_palette */
   NULL, /* set_palette_range */
   NULL, /* get_vtable */
   web_sysdrv_display_switch_mode,
   NULL, /* display_switch_lock */
   web_sysdrv_desktop_color_depth,
   NULL, /* get_desktop_resolution */
   web_sysdrv_get_gfx_safe_mode,
   web_sysdrv_yield_timeslice,
   _unix_create_mutex,
   _unix_destroy_mutex,
   _unix_lock_mutex,
   _unix_unlock_mutex,
   web_sysdrv_gfx_drivers,
   NULL, /* digi_drivers: no sound */
   NULL, /* midi_drivers */
   web_sysdrv_keyboard_drivers,
   web_sysdrv_mouse_drivers,
   NULL, /* joystick_drivers */
   web_sysdrv_timer_drivers
};

static _DRIVER_INFO web_timer_driver_list[] =
{
   {  TIMERDRV_UNIX_PTHREADS,  &timerdrv_unix_pthreads, TRUE  },
   {  0,                       NULL,                    0     }
};

WEB_INPUT _web_input;

void (*_web_key_handler)(int pressed, int dom_code, int character) = NULL;
void (*_web_mouse_handler)(int x, int y, int buttons) = NULL;
void (*_web_release_all_keys)(void) = NULL;

/* the pointer's place and buttons as last handed to the mouse driver */
static int delivered_x = -1;
static int delivered_y = -1;
static int delivered_buttons = 0;

/* ticks for which the pointer has been off the screen: a program takes it
 * off for a moment around every copy to the screen, and for good while it
 * waits for a key */
#define POINTER_GONE_TICKS 3
static int pointer_gone_ticks = 0;



/* note_pointer:
 *  Tells the page whether the pointer is on the screen, once it has been
 *  off for longer than a copy takes: a touch screen's tap is a key press
 *  while there is no pointer to place.
 */
static void note_pointer(void)
{
   if (_mouse_screen) {
      pointer_gone_ticks = 0;
      _web_screen.pointer_shown = TRUE;
   }
   else if (++pointer_gone_ticks >= POINTER_GONE_TICKS) {
      _web_screen.pointer_shown = FALSE;
   }
}



/* web_bg_handler:
 *  The background manager's callback, every 10 ms.
 */
static void web_bg_handler(int threaded)
{
   (void)threaded;
   _web_drain_input();
   note_pointer();
}



/* web_sysdrv_init:
 *  Starts the background thread that takes the page's input.
 */
static int web_sysdrv_init(void)
{
   os_type = OSTYPE_UNIX;
   os_multitasking = TRUE;

   _unix_driver_lists_init();
   if (_unix_gfx_driver_list)
      _driver_list_append_list(&_unix_gfx_driver_list, _web_gfx_driver_list);

   _unix_bg_man = &_bg_man_pthreads;
   if (_unix_bg_man->init()) {
      _unix_driver_lists_shutdown();
      return -1;
   }

   /* Input that came before the library started is not the game's. */
   __atomic_store_n(&_web_input.tail, __atomic_load_n(&_web_input.head, __ATOMIC_ACQUIRE),
                    __ATOMIC_RELEASE);
   delivered_x = delivered_y = -1;
   delivered_buttons = 0;

   if (_unix_bg_man->register_func(web_bg_handler)) {
      web_sysdrv_exit();
      return -1;
   }

   set_display_switch_mode(SWITCH_BACKGROUND);
   return 0;
}



/* web_sysdrv_exit:
 *  Stops taking input, then the background thread.
 */
static void web_sysdrv_exit(void)
{
   _unix_bg_man->unregister_func(web_bg_handler);
   _unix_bg_man->exit();
   _unix_driver_lists_shutdown();
}



/* web_sysdrv_message:
 *  The page shows the program's standard error in its console.
 */
static void web_sysdrv_message(AL_CONST char *msg)
{
   char buf[ALLEGRO_MESSAGE_SIZE];

   fputs(uconvert(msg, U_CURRENT, buf, U_ASCII, sizeof(buf)), stderr);
}



/* web_sysdrv_display_switch_mode:
 *  A page in the background goes on running, as a window does.
 */
static int web_sysdrv_display_switch_mode(int mode)
{
   return (mode == SWITCH_BACKGROUND) ? 0 : -1;
}



/* web_sysdrv_desktop_color_depth:
 *  A canvas holds 8 bits for each of red, green and blue.
 */
static int web_sysdrv_desktop_color_depth(void)
{
   return 32;
}



/* web_sysdrv_get_gfx_safe_mode:
 *  A mode that the web graphics driver always sets.
 */
static void web_sysdrv_get_gfx_safe_mode(int *driver, struct GFX_MODE *mode)
{
   *driver = GFX_WEB;
   mode->width = 320;
   mode->height = 200;
   mode->bpp = 32;
}



/* web_sysdrv_yield_timeslice:
 *  Lets the library's own threads run.
 */
static void web_sysdrv_yield_timeslice(void)
{
   sched_yield();
}



static _DRIVER_INFO *web_sysdrv_gfx_drivers(void)
{
   return _unix_gfx_driver_list;
}



static _DRIVER_INFO *web_sysdrv_keyboard_drivers(void)
{
   return _web_keyboard_driver_list;
}



static _DRIVER_INFO *web_sysdrv_mouse_drivers(void)
{
   return _web_mouse_driver_list;
}



static _DRIVER_INFO *web_sysdrv_timer_drivers(void)
{
   return web_timer_driver_list;
}



/* what a tick has handed over already */
typedef struct WEB_TICK
{
   unsigned char keys_changed[256];    /* by DOM key code */
   int any_key_changed;
   int moved;                          /* the pointer has moved */
   int buttons_changed;                /* the buttons have changed */
} WEB_TICK;



/* key_waits:
 *  Whether a key event must wait for the next tick: its key has changed
 *  already in this one. A press and its release that came together are
 *  so both seen by the program, one tick apart.
 */
static int key_waits(const int *event, WEB_TICK *tick)
{
   int code = event[1] & 0xFF;

   if (tick->keys_changed[code])
      return TRUE;
   tick->keys_changed[code] = TRUE;
   tick->any_key_changed = TRUE;
   return FALSE;
}



/* hand_mouse:
 *  The pointer's place (x below 0: where it is) and buttons, to the mouse
 *  driver if one is installed.
 */
static void hand_mouse(int x, int y, int buttons)
{
   if (x >= 0) {
      delivered_x = x;
      delivered_y = y;
   }
   delivered_buttons = buttons;
   if (_web_mouse_handler)
      _web_mouse_handler(x, y, buttons);
}



/* take_mouse:
 *  Hands over what the tick can take of a pointer event; FALSE if the
 *  event must wait for the next tick. A program reads the pointer's place
 *  and its buttons one after the other, so a change of the buttons gets a
 *  tick to itself: the pointer has come to rest where the buttons change,
 *  and stays there until the program has seen them change. A quick click
 *  is never lost, nor taken as a press on one cell and a release on
 *  another.
 */
static int take_mouse(const int *event, WEB_TICK *tick)
{
   int moves = event[1] >= 0 && (event[1] != delivered_x || event[2] != delivered_y);
   int changes = (event[3] != delivered_buttons);

   if (tick->buttons_changed)
      return FALSE;
   if (changes && (tick->moved || moves)) {
      if (moves && !tick->moved)
         hand_mouse(event[1], event[2], delivered_buttons);
      tick->moved = TRUE;
      return FALSE;
   }
   tick->moved |= moves;
   tick->buttons_changed = changes;
   hand_mouse(event[1], event[2], event[3]);
   return TRUE;
}



/* release_all:
 *  The page lost the focus: every key and button goes up.
 */
static void release_all(void)
{
   if (_web_release_all_keys)
      _web_release_all_keys();
   if (delivered_buttons)
      hand_mouse(-1, -1, 0);
}



/* take:
 *  Hands one event to the driver installed for it, if the tick can take
 *  it; FALSE if it must wait for the next tick.
 */
static int take(const int *event, WEB_TICK *tick)
{
   switch (event[0]) {

      case WEB_KEY_DOWN:
      case WEB_KEY_UP:
         if (key_waits(event, tick))
            return FALSE;
         if (_web_key_handler)
            _web_key_handler(event[0] == WEB_KEY_DOWN, event[1], event[2]);
         return TRUE;

      case WEB_MOUSE:
         return take_mouse(event, tick);

      case WEB_RELEASE_ALL:
         /* a press in this tick is seen before it is let go, and the
          * release before the next press */
         if (tick->any_key_changed || tick->buttons_changed)
            return FALSE;
         release_all();
         tick->any_key_changed = tick->buttons_changed = TRUE;
         return TRUE;
   }

   return TRUE;
}



/* _web_drain_input:
 *  Hands the events that the page has queued to the input drivers, in
 *  order, up to the first that must wait for the next tick.
 */
void _web_drain_input(void)
{
   WEB_TICK tick;
   unsigned int head = __atomic_load_n(&_web_input.head, __ATOMIC_ACQUIRE);
   unsigned int tail = _web_input.tail;

   memset(&tick, 0, sizeof(tick));

   while (tail != head && take(_web_input.event[tail & (WEB_QUEUE_SIZE - 1)], &tick))
      tail++;

   __atomic_store_n(&_web_input.tail, tail, __ATOMIC_RELEASE);
}



/* web_input_ring:
 *  Where the page writes its events. Called by the page's glue.
 */
WEB_INPUT *web_input_ring(void)
{
   return &_web_input;
}
