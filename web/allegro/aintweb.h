/*
 *  Internal header of the web platform: what its system, graphics,
 *  keyboard and mouse drivers share, and what the page's glue reads.
 *
 *  The page and the library meet in shared memory only. The page writes
 *  every change of a key or a button into a ring, and the pointer's place
 *  into one word that each move overwrites; the library's background
 *  thread hands them over under the press rule as soon as the page wakes
 *  it on the ring's head, and again when the rule has a change due. The
 *  library draws into a framebuffer that the page's painter, a worker of
 *  its own, copies into the canvas whenever the frame count has moved; the
 *  end of each drawing wakes it on that count.
 *
 *  The page's scripts read both structures as 32-bit words at offsets
 *  that they name; building the site checks each name against this layout,
 *  so a field moved here fails the build, not the game.
 */

#ifndef AINTWEB_H
#define AINTWEB_H

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"

/* the kinds of event in the input ring, and their two arguments */
#define WEB_KEY_DOWN       1     /* DOM key code, character (0 for none) */
#define WEB_KEY_UP         2     /* DOM key code */
#define WEB_BUTTON_DOWN    3     /* button (0 left, 1 right, 2 middle), x, y in screen pixels */
#define WEB_BUTTON_UP      4     /* the same */
#define WEB_RELEASE_ALL    5     /* the page lost the focus */

#define WEB_QUEUE_SIZE     256   /* events, a power of two */

#define WEB_RIGHT_HAND     0x100 /* on a DOM key code: the right Shift, Control or Alt */

#define WEB_NO_POINTER     0xFFFFFFFFu   /* no place written yet */

/* the ring: the page advances head, the background thread tail */
typedef struct WEB_INPUT
{
   unsigned int head;           /* atomic: release by the writer, acquire by the reader */
   unsigned int tail;
   unsigned int pointer;        /* atomic: the pointer's place, y in the high
                                   16 bits and x in the low, in screen pixels */
   int event[WEB_QUEUE_SIZE][4];
} WEB_INPUT;

/* the screen as the page sees it */
typedef struct WEB_SCREEN
{
   unsigned int frame;          /* moves on after every drawing on the screen:
                                   atomic, release order, read with acquire */
   int w, h;                    /* 0 while no mode is set */
   int depth;
   int pitch;                   /* bytes from one row to the next */
   uintptr_t pixels;
   int r_shift, g_shift, b_shift;  /* where each colour field lies in a pixel */
   volatile int pointer_shown;     /* the library draws its pointer on the screen */
} WEB_SCREEN;

AL_VAR(WEB_SCREEN, _web_screen);
AL_VAR(WEB_INPUT, _web_input);

AL_ARRAY(_DRIVER_INFO, _web_gfx_driver_list);
AL_ARRAY(_DRIVER_INFO, _web_keyboard_driver_list);
AL_ARRAY(_DRIVER_INFO, _web_mouse_driver_list);

/* handlers the input drivers install, called from the background thread */
AL_FUNCPTR(void, _web_key_handler, (int pressed, int dom_code, int character));
AL_FUNCPTR(void, _web_mouse_handler, (int x, int y, int buttons));

/* _web_drain_input: hands the waiting events to the input drivers, as far
 * as the press rule lets them go now */
AL_FUNC(void, _web_drain_input, (void));

#endif
