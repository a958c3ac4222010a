/*
 *  System driver for the web platform: the library as a WebAssembly
 *  program in a page, its main function on a worker thread.
 *
 *  Everything that moves by itself runs on the Unix port's threads: the
 *  background manager takes the page's input as soon as the page wakes it
 *  with an event or a move, hands it over under the press rule at once
 *  and again when the rule says a change is due, and looks every 10 ms
 *  besides; the pthread timer serves the timers (the software mouse
 *  pointer among them). There is no window to name, no desktop to ask, no
 *  signal to catch.
 */

#include <stdio.h>
#include <sched.h>
#include <time.h>
#include <emscripten/threading.h>

#include "aintweb.h"
#include "pressrule.h"

static int web_sysdrv_init(void);
static void web_sysdrv_exit(void);
static int web_rest(long usec);
static void web_between_ticks(void);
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

WEB_INPUT _web_input = { 0, 0, WEB_NO_POINTER, { { 0 } } };

void (*_web_key_handler)(int pressed, int dom_code, int character) = NULL;
void (*_web_mouse_handler)(int x, int y, int buttons) = NULL;

/* ticks for which the pointer has been off the screen: a program takes it
 * off for a moment around every copy to the screen, and for good while it
 * waits for a key */
#define POINTER_GONE_TICKS 3
static int pointer_gone_ticks = 0;

/* how far the ring had come when its events were last offered, and the
 * pointer's place then: the background thread rests until the page writes
 * past them (it wakes the thread on the ring's head after either) */
static unsigned int offered_head = 0;
static unsigned int offered_pointer = WEB_NO_POINTER;

/* A browser tells no thread's processor time, and the program's thread
 * polls key[] and mouse_b without calling into the library, so the rule
 * cannot measure its progress in processor time. A program linked to
 * count its polls (the game: web/polls.cpp) bumps _web_program_polls as
 * each begins, and its progress is the polls it has made since the last
 * hand-over: a poll counts once the next has begun, so it has ended, and
 * only if it began after the hand-over, so it read what was handed over.
 * The rule reads its clock before it hands a change over, and a poll may
 * begin in between; the polls begun by the end of each hand-over are
 * therefore passed over (see _web_drain_input). One such poll is what the
 * rule waits for: its progress is POLL_US a poll, and "seen" one poll.
 * POLL_US is also how soon the rule looks again while a change waits: a
 * tap's release waits that long, and a starved program's input thread
 * wakes that often. A program linked without the count (a bench's floor)
 * has the wall's time as its progress, and PRESS_SEEN_US. */
#define POLL_US         250
extern unsigned long long _web_program_polls __attribute__((weak));

/* polls up to this number were counted as progress or passed over, and
 * the progress counted so far */
static unsigned long long polls_done = 0;
static PRESS_TIME polls_progress = 0;

/* whether the rule handed something over in the call under way */
static int handed = FALSE;

/* performance.now(), which the wall's clock reads, moves in steps: 20
 * microseconds in Firefox, 5 in Chromium, on an isolated page (the only
 * kind the game runs on). */
#define CLOCK_STEP_US   20

/* when the press rule next has a change due, in the clock's microseconds;
 * -1: nothing waits */
static PRESS_TIME press_due = -1;



/* hand_key, hand_mouse:
 *  What the press rule hands over, to the drivers installed for it.
 */
static void hand_key(int key, int down, int word)
{
   handed = TRUE;
   if (_web_key_handler)
      _web_key_handler(down, key, word);
}



static void hand_mouse(int x, int y, int buttons)
{
   handed = TRUE;
   if (_web_mouse_handler)
      _web_mouse_handler(x, y, buttons);
}



static PRESS_TIME wall_us(void)
{
   struct timespec now;

   clock_gettime(CLOCK_MONOTONIC, &now);
   return (PRESS_TIME)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}



/* press_clock:
 *  The rule's clock: the wall's time, and the program's polls counted
 *  since the last hand-over as its progress (see POLL_US).
 */
static void press_clock(PRESS_TIME *wall, PRESS_TIME *progress)
{
   unsigned long long begun;

   *wall = wall_us();
   if (!&_web_program_polls) {
      *progress = *wall;
      return;
   }
   begun = __atomic_load_n(&_web_program_polls, __ATOMIC_SEQ_CST);
   if (begun > polls_done + 1) {
      polls_progress += (PRESS_TIME)(begun - 1 - polls_done) * POLL_US;
      polls_done = begun - 1;
   }
   *progress = polls_progress;
}



/* pass_over_polls:
 *  After a hand-over: the polls begun so far may have read what was there
 *  before it, and do not count. The fence keeps the hand-over's writes
 *  before the look at the count, as the program's count comes before its
 *  reads.
 */
static void pass_over_polls(void)
{
   unsigned long long begun;

   if (!handed || !&_web_program_polls)
      return;
   handed = FALSE;
   __atomic_thread_fence(__ATOMIC_SEQ_CST);
   begun = __atomic_load_n(&_web_program_polls, __ATOMIC_SEQ_CST);
   if (begun > polls_done)
      polls_done = begun;
}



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
 *  The background manager's callback, every 10 ms: events the page wrote
 *  without waking the thread are taken here at the latest.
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

   /* Input that came before the library started is not the game's. */
   offered_head = __atomic_load_n(&_web_input.head, __ATOMIC_ACQUIRE);
   __atomic_store_n(&_web_input.tail, offered_head, __ATOMIC_RELEASE);
   handed = FALSE;
   polls_done = &_web_program_polls ? __atomic_load_n(&_web_program_polls, __ATOMIC_SEQ_CST) : 0;
   polls_progress = 0;
   _press_start(hand_key, hand_mouse, press_clock,
                &_web_program_polls ? POLL_US : PRESS_SEEN_US + CLOCK_STEP_US);
   press_due = -1;

   _unix_bg_rest = web_rest;
   _unix_bg_between_ticks = web_between_ticks;
   _unix_bg_man = &_bg_man_pthreads;
   if (_unix_bg_man->init()) {
      _unix_driver_lists_shutdown();
      return -1;
   }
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
   _unix_bg_rest = NULL;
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



/* offer:
 *  One event of the ring to the press rule; FALSE if it stays in the ring
 *  for a later tick.
 */
static int offer(const int *event)
{
   switch (event[0]) {
      case WEB_KEY_DOWN:     return _press_key(event[1], TRUE, event[2]);
      case WEB_KEY_UP:       return _press_key(event[1], FALSE, 0);
      case WEB_BUTTON_DOWN:  return _press_button(event[1], TRUE, event[2], event[3]);
      case WEB_BUTTON_UP:    return _press_button(event[1], FALSE, event[2], event[3]);
      case WEB_RELEASE_ALL:  return _press_release_all();
   }
   return TRUE;
}



/* offer_ring:
 *  Gives the press rule the events that the page has queued, in order,
 *  and then the pointer's place. The place is newer than every event
 *  before it in the ring, so it is taken only once none is left there: a
 *  move after a click never overtakes the click. TRUE if events are left
 *  in the ring, the rule having no room for them.
 */
static int offer_ring(void)
{
   unsigned int head = __atomic_load_n(&_web_input.head, __ATOMIC_ACQUIRE);
   unsigned int tail = _web_input.tail;
   unsigned int pointer;

   while (tail != head && offer(_web_input.event[tail & (WEB_QUEUE_SIZE - 1)]))
      tail++;
   __atomic_store_n(&_web_input.tail, tail, __ATOMIC_RELEASE);
   offered_head = head;

   pointer = __atomic_load_n(&_web_input.pointer, __ATOMIC_ACQUIRE);
   offered_pointer = pointer;
   if (tail == head && pointer != WEB_NO_POINTER &&
       __atomic_load_n(&_web_input.head, __ATOMIC_ACQUIRE) == head)
      _press_move((short)(pointer & 0xFFFF), (short)(pointer >> 16));
   return tail != head;
}



/* _web_drain_input:
 *  The ring's events to the press rule, and what the rule lets go now to
 *  the program. Each change handed over makes room in the rule's lines,
 *  so events left in the ring are offered again at once.
 */
void _web_drain_input(void)
{
   int left = offer_ring();
   PRESS_TIME wait = _press_hand();

   pass_over_polls();
   if (left && !offer_ring()) {
      wait = _press_hand();
      pass_over_polls();
   }
   press_due = wait < 0 ? -1 : wall_us() + wait;
}



/* page_wrote:
 *  Whether the page has written an event or moved the pointer since the
 *  ring was last offered.
 */
static int page_wrote(void)
{
   return __atomic_load_n(&_web_input.head, __ATOMIC_ACQUIRE) != offered_head ||
          __atomic_load_n(&_web_input.pointer, __ATOMIC_ACQUIRE) != offered_pointer;
}



/* web_rest:
 *  The background thread's rest between its checks, cut short when the
 *  page writes an event into the ring or moves the pointer (it wakes the
 *  thread as it does) or when the press rule has a change due. TRUE if
 *  one of them came.
 */
static int web_rest(long usec)
{
   PRESS_TIME due = press_due;
   PRESS_TIME left;

   if (due >= 0) {
      left = due - wall_us();
      if (left <= 0)
         return TRUE;
      if (left < usec)
         usec = (long)left;
   }
   if (page_wrote())
      return TRUE;
   emscripten_futex_wait(&_web_input.head, offered_head, usec / 1000.0);
   if (page_wrote())
      return TRUE;
   return due >= 0 && wall_us() >= due;
}



/* web_between_ticks:
 *  An event came, or a change is due, before the tick: what the rule lets
 *  go now goes now, so a click reaches the program without waiting out
 *  the tick.
 */
static void web_between_ticks(void)
{
   _web_drain_input();
}



/* web_input_ring:
 *  Where the page writes its events. Called by the page's glue.
 */
WEB_INPUT *web_input_ring(void)
{
   return &_web_input;
}
