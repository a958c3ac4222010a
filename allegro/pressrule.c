/*
 *  The press rule: what a tick may hand over of the platform's input. See
 *  pressrule.h for the rule itself.
 */

#include "pressrule.h"

enum { CHANGE_KEY = 1, CHANGE_BUTTON, CHANGE_RELEASE_ALL };

typedef struct CHANGE
{
   int kind;
   int number;                  /* the key or the button */
   int down;
   int word;                    /* a key's word from the driver */
   int x, y;                    /* where a button changes */
} CHANGE;

static PRESS_KEY_HANDLER hand_key;
static PRESS_MOUSE_HANDLER hand_mouse;

static CHANGE queue[PRESS_QUEUE];        /* waiting changes, from tail to head */
static unsigned int queue_head;
static unsigned int queue_tail;
static int pointer_changes_waiting;      /* button changes and releases of all in the queue */

static unsigned int now;                         /* ticks since the start */
static unsigned char key_down[PRESS_KEYS];       /* as handed over */
static unsigned int key_changed[PRESS_KEYS];     /* the tick of each key's last change */
static int buttons;                              /* held, as handed over */
static unsigned int button_changed[PRESS_BUTTONS];
static unsigned int buttons_last_changed;        /* the tick of any button's last change */
static int shown_x, shown_y;                     /* the pointer's place as handed over */
static unsigned int placed;                      /* the tick it last moved */
static int latest_x, latest_y;                   /* where the platform says it is */



/* _press_start:
 *  Forgets every change and every hold: nothing is down, the pointer's
 *  place is not known, and every key and button is free to change.
 */
void _press_start(PRESS_KEY_HANDLER key_handler, PRESS_MOUSE_HANDLER mouse_handler)
{
   int i;

   hand_key = key_handler;
   hand_mouse = mouse_handler;
   queue_head = queue_tail = 0;
   pointer_changes_waiting = 0;
   now = PRESS_HOLD_TICKS;
   for (i = 0; i < PRESS_KEYS; i++) {
      key_down[i] = 0;
      key_changed[i] = 0;
   }
   for (i = 0; i < PRESS_BUTTONS; i++)
      button_changed[i] = 0;
   buttons = 0;
   buttons_last_changed = 0;
   shown_x = shown_y = latest_x = latest_y = -1;
   placed = 0;
}



/* queue_change:
 *  Puts a change in line; FALSE if the line is full.
 */
static int queue_change(CHANGE change)
{
   if (queue_head - queue_tail >= PRESS_QUEUE)
      return 0;
   queue[queue_head % PRESS_QUEUE] = change;
   queue_head++;
   if (change.kind != CHANGE_KEY)
      pointer_changes_waiting++;
   return 1;
}



int _press_key(int key, int down, int word)
{
   CHANGE change = { CHANGE_KEY, 0, 0, 0, 0, 0 };

   if (key < 0 || key >= PRESS_KEYS)
      return 1;  /* not a key the rule keeps: nothing to hand over */
   change.number = key;
   change.down = (down != 0);
   change.word = word;
   return queue_change(change);
}



int _press_button(int button, int down, int x, int y)
{
   CHANGE change = { CHANGE_BUTTON, 0, 0, 0, 0, 0 };

   if (button < 0 || button >= PRESS_BUTTONS)
      return 1;
   if (x < 0) {
      x = latest_x;
      y = latest_y;
   }
   change.number = button;
   change.down = (down != 0);
   change.x = x;
   change.y = y;
   if (!queue_change(change))
      return 0;
   /* the pointer is where the button changed, until it moves on */
   latest_x = x;
   latest_y = y;
   return 1;
}



int _press_release_all(void)
{
   CHANGE change = { CHANGE_RELEASE_ALL, 0, 0, 0, 0, 0 };

   return queue_change(change);
}



void _press_move(int x, int y)
{
   latest_x = x;
   latest_y = y;
}



/* held_long_enough:
 *  Whether something pressed at the tick given may be let go now.
 */
static int held_long_enough(unsigned int pressed)
{
   return now - pressed >= PRESS_HOLD_TICKS;
}



/* pointer_pinned:
 *  Whether the pointer must stay where the buttons last changed.
 */
static int pointer_pinned(void)
{
   return now - buttons_last_changed < PRESS_HOLD_TICKS;
}



static void move_pointer(int x, int y)
{
   shown_x = x;
   shown_y = y;
   placed = now;
   hand_mouse(shown_x, shown_y, buttons);
}



/* take_key:
 *  A key changes once a tick at most, and goes up only once its press has
 *  been seen long enough. A press of a key that is down (a repeat) or a
 *  release of one that is up is passed on as it is.
 */
static int take_key(const CHANGE *change)
{
   int key = change->number;

   if (change->down != key_down[key]) {
      if (key_changed[key] == now)
         return 0;
      if (!change->down && !held_long_enough(key_changed[key]))
         return 0;
      key_down[key] = (unsigned char)change->down;
      key_changed[key] = now;
   }
   hand_key(key, change->down, change->word);
   return 1;
}



/* at_rest:
 *  Whether the pointer has stood still long enough for a button to change
 *  under it: a program that reads the place, is held up, then reads the
 *  buttons must not find the change at the place the pointer just left.
 */
static int at_rest(void)
{
   return now - placed >= PRESS_HOLD_TICKS;
}



/* take_button:
 *  As a key, and at its place: the pointer first comes to rest there for
 *  as long as a press is held, once it is free to leave the last change's
 *  place.
 */
static int take_button(const CHANGE *change)
{
   int bit = 1 << change->number;

   if (change->down == ((buttons & bit) != 0))
      return 1;
   if (button_changed[change->number] == now)
      return 0;
   if (!change->down && !held_long_enough(button_changed[change->number]))
      return 0;
   if (change->x != shown_x || change->y != shown_y) {
      if (!pointer_pinned())
         move_pointer(change->x, change->y);
      return 0;
   }
   if (!at_rest())
      return 0;
   buttons ^= bit;
   button_changed[change->number] = now;
   buttons_last_changed = now;
   hand_mouse(shown_x, shown_y, buttons);
   return 1;
}



/* take_release_all:
 *  Lets go of every key and button that may go up in this tick; done once
 *  nothing is left down.
 */
static int take_release_all(void)
{
   int left = 0;
   int let_go = 0;
   int i;

   for (i = 0; i < PRESS_KEYS; i++) {
      if (!key_down[i])
         continue;
      if (held_long_enough(key_changed[i])) {
         key_down[i] = 0;
         key_changed[i] = now;
         hand_key(i, 0, 0);
      }
      else
         left = 1;
   }
   for (i = 0; i < PRESS_BUTTONS; i++) {
      if (!(buttons & (1 << i)))
         continue;
      if (held_long_enough(button_changed[i])) {
         buttons &= ~(1 << i);
         button_changed[i] = now;
         let_go = 1;
      }
      else
         left = 1;
   }
   if (let_go) {
      buttons_last_changed = now;
      hand_mouse(shown_x, shown_y, buttons);
   }
   return !left;
}



static int take(const CHANGE *change)
{
   switch (change->kind) {
      case CHANGE_KEY:     return take_key(change);
      case CHANGE_BUTTON:  return take_button(change);
      default:             return take_release_all();
   }
}



/* follow_moves:
 *  The pointer goes where the platform last put it, once no button
 *  change waits for it and the last one has been seen long enough.
 */
static void follow_moves(void)
{
   if (pointer_changes_waiting || pointer_pinned())
      return;
   if (latest_x != shown_x || latest_y != shown_y)
      move_pointer(latest_x, latest_y);
}



/* _press_hand:
 *  Hands over the waiting changes in order, up to the first that must
 *  wait for a later tick, then the pointer's moves. No time passes: what
 *  it hands over counts as this tick's change.
 */
void _press_hand(void)
{
   while (queue_tail != queue_head) {
      const CHANGE *change = &queue[queue_tail % PRESS_QUEUE];
      if (!take(change))
         break;
      if (change->kind != CHANGE_KEY)
         pointer_changes_waiting--;
      queue_tail++;
   }
   follow_moves();
}



/* _press_tick:
 *  A tick has passed: hands over what it lets go.
 */
void _press_tick(void)
{
   now++;
   _press_hand();
}
