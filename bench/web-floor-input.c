/*
 *  The floor's input on the web: what the web platform's drivers do
 *  without our input changes to the library. Built in place of the press
 *  rule, and without the patch that wakes the input thread on the page's
 *  events, for the floor's library alone: every change the page wrote goes
 *  to the library as the 10 ms tick reads it, at once and in order, as the
 *  library's own drivers hand over what their platform gave them.
 */

#include "pressrule.h"

/* the hooks of the patch left out (web-floor-input.h); nothing calls them */
int (*_unix_bg_rest)(long usec) = 0;
void (*_unix_bg_between_ticks)(void) = 0;

static PRESS_KEY_HANDLER hand_key;
static PRESS_MOUSE_HANDLER hand_mouse;
static unsigned char key_down[PRESS_KEYS];
static int buttons;
static int latest_x = -1, latest_y = -1;



void _press_start(PRESS_KEY_HANDLER key_handler, PRESS_MOUSE_HANDLER mouse_handler,
                  PRESS_CLOCK clock, PRESS_TIME seen)
{
   int i;

   (void)clock;
   (void)seen;
   hand_key = key_handler;
   hand_mouse = mouse_handler;
   for (i = 0; i < PRESS_KEYS; i++)
      key_down[i] = 0;
   buttons = 0;
   latest_x = latest_y = -1;
}



int _press_key(int key, int down, int word)
{
   if (key < 0 || key >= PRESS_KEYS)
      return 1;
   key_down[key] = (down != 0);
   hand_key(key, down, word);
   return 1;
}



int _press_button(int button, int down, int x, int y)
{
   int bit = 1 << button;

   if (button < 0 || button >= PRESS_BUTTONS)
      return 1;
   if (x >= 0) {
      latest_x = x;
      latest_y = y;
   }
   buttons = down ? (buttons | bit) : (buttons & ~bit);
   hand_mouse(latest_x, latest_y, buttons);
   return 1;
}



int _press_release_all(void)
{
   int i;

   for (i = 0; i < PRESS_KEYS; i++) {
      if (key_down[i]) {
         key_down[i] = 0;
         hand_key(i, 0, 0);
      }
   }
   buttons = 0;
   hand_mouse(latest_x, latest_y, 0);
   return 1;
}



void _press_move(int x, int y)
{
   if (x == latest_x && y == latest_y)
      return;
   latest_x = x;
   latest_y = y;
   hand_mouse(x, y, buttons);
}



PRESS_TIME _press_hand(void)
{
   return -1;
}
