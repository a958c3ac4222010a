/*
 *  The press rule: when each change of the platform's input may be handed
 *  over. See pressrule.h for the rule itself.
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
   unsigned int order;          /* when it came, among the changes of both lines */
} CHANGE;

/* a moment of the rule's clock */
typedef struct MOMENT
{
   PRESS_TIME asleep, progress;
} MOMENT;

/* changes waiting their turn, from tail to head */
typedef struct LINE
{
   CHANGE change[PRESS_QUEUE];
   unsigned int head, tail;
} LINE;

#define LONG_AGO   (-((PRESS_TIME)1 << 60))   /* before anything: seen */

static PRESS_KEY_HANDLER hand_key;
static PRESS_MOUSE_HANDLER hand_mouse;
static PRESS_CLOCK read_clock;
static PRESS_TIME seen_progress;            /* progress in which a change is read */

static LINE keys, pointer;                  /* the keyboard's changes; the buttons' */
static unsigned int next_order;             /* the order of the next change to come */
static MOMENT now;                          /* when the hand-over under way began */
static PRESS_TIME wait_left;                /* wall time until something may go, -1: nothing waits */

static unsigned char key_down[PRESS_KEYS];  /* as handed over */
static MOMENT key_changed[PRESS_KEYS];
static int buttons;                         /* held, as handed over */
static MOMENT button_changed[PRESS_BUTTONS];
static MOMENT buttons_changed;              /* any button's last change */
static int shown_x, shown_y;                /* the pointer's place as handed over */
static MOMENT moved;                        /* when it was handed over */
static int latest_x, latest_y;              /* where the platform says it is */



/* _press_start:
 *  Forgets every change: nothing is down, the pointer's place is not known,
 *  and every key and button is free to change.
 */
void _press_start(PRESS_KEY_HANDLER key_handler, PRESS_MOUSE_HANDLER mouse_handler,
                  PRESS_CLOCK clock, PRESS_TIME seen)
{
   MOMENT long_ago = { LONG_AGO, LONG_AGO };
   int i;

   hand_key = key_handler;
   hand_mouse = mouse_handler;
   read_clock = clock;
   seen_progress = seen;
   keys.head = keys.tail = pointer.head = pointer.tail = 0;
   next_order = 0;
   for (i = 0; i < PRESS_KEYS; i++) {
      key_down[i] = 0;
      key_changed[i] = long_ago;
   }
   for (i = 0; i < PRESS_BUTTONS; i++)
      button_changed[i] = long_ago;
   buttons = 0;
   buttons_changed = moved = long_ago;
   shown_x = shown_y = latest_x = latest_y = -1;
}



static int line_full(const LINE *line)
{
   return line->head - line->tail >= PRESS_QUEUE;
}



static void line_up(LINE *line, CHANGE change)
{
   line->change[line->head % PRESS_QUEUE] = change;
   line->head++;
}



int _press_key(int key, int down, int word)
{
   CHANGE change = { CHANGE_KEY, 0, 0, 0, 0, 0, 0 };

   if (key < 0 || key >= PRESS_KEYS)
      return 1;  /* not a key the rule keeps: nothing to hand over */
   if (line_full(&keys))
      return 0;
   change.number = key;
   change.down = (down != 0);
   change.word = word;
   change.order = next_order++;
   line_up(&keys, change);
   return 1;
}



int _press_button(int button, int down, int x, int y)
{
   CHANGE change = { CHANGE_BUTTON, 0, 0, 0, 0, 0, 0 };

   if (button < 0 || button >= PRESS_BUTTONS)
      return 1;
   if (line_full(&pointer))
      return 0;
   if (x < 0) {
      x = latest_x;
      y = latest_y;
   }
   change.number = button;
   change.down = (down != 0);
   change.x = x;
   change.y = y;
   change.order = next_order++;
   line_up(&pointer, change);
   /* the pointer is where the button changed, until it moves on */
   latest_x = x;
   latest_y = y;
   return 1;
}



int _press_release_all(void)
{
   CHANGE change = { CHANGE_RELEASE_ALL, 0, 0, 0, 0, 0, 0 };

   if (line_full(&keys) || line_full(&pointer))
      return 0;
   change.order = next_order++;
   line_up(&keys, change);
   line_up(&pointer, change);
   return 1;
}



void _press_move(int x, int y)
{
   latest_x = x;
   latest_y = y;
}



/* seen:
 *  Whether the program has read what was handed over at the moment given:
 *  it has run long enough since, or slept through it. Otherwise the time
 *  left, as if the program ran all the while, goes into wait_left.
 */
static int seen(MOMENT then)
{
   PRESS_TIME run_left = seen_progress - (now.progress - then.progress);
   PRESS_TIME sleep_left = PRESS_ASLEEP_US - (now.asleep - then.asleep);
   PRESS_TIME left = run_left < sleep_left ? run_left : sleep_left;

   if (left <= 0)
      return 1;
   if (wait_left < 0 || left < wait_left)
      wait_left = left;
   return 0;
}



/* take_key:
 *  A key changes once its last change has been seen. A press of a key that
 *  is down (a repeat) or a release of one that is up is passed on as it is.
 */
static int take_key(const CHANGE *change)
{
   int key = change->number;

   if (change->down != key_down[key]) {
      if (!seen(key_changed[key]))
         return 0;
      key_down[key] = (unsigned char)change->down;
      key_changed[key] = now;
   }
   hand_key(key, change->down, change->word);
   return 1;
}



/* release_keys:
 *  Lets go of every key whose press has been seen; done once nothing is
 *  left down.
 */
static int release_keys(void)
{
   int left = 0;
   int i;

   for (i = 0; i < PRESS_KEYS; i++) {
      if (!key_down[i])
         continue;
      if (seen(key_changed[i])) {
         key_down[i] = 0;
         key_changed[i] = now;
         hand_key(i, 0, 0);
      }
      else
         left = 1;
   }
   return !left;
}



static void move_pointer(int x, int y)
{
   shown_x = x;
   shown_y = y;
   moved = now;
   hand_mouse(shown_x, shown_y, buttons);
}



static void change_buttons(int new_buttons)
{
   buttons = new_buttons;
   buttons_changed = now;
   hand_mouse(shown_x, shown_y, buttons);
}



/* take_button:
 *  As a key, and at its place: the pointer goes there first, once the last
 *  change of the buttons has been seen, and the button changes once that
 *  move has been seen.
 */
static int take_button(const CHANGE *change)
{
   int bit = 1 << change->number;

   if (change->down == ((buttons & bit) != 0))
      return 1;
   if (change->x != shown_x || change->y != shown_y) {
      if (!seen(buttons_changed))
         return 0;
      move_pointer(change->x, change->y);
   }
   if (!seen(moved) || !seen(button_changed[change->number]))
      return 0;
   button_changed[change->number] = now;
   change_buttons(buttons ^ bit);
   return 1;
}



/* release_buttons:
 *  Lets go of every button whose press has been seen; done once nothing is
 *  left down.
 */
static int release_buttons(void)
{
   int let_go = 0;
   int i;

   for (i = 0; i < PRESS_BUTTONS; i++) {
      if ((buttons & (1 << i)) && seen(button_changed[i])) {
         button_changed[i] = now;
         let_go |= 1 << i;
      }
   }
   if (let_go)
      change_buttons(buttons & ~let_go);
   return buttons == 0;
}



static int take_keyboard(const CHANGE *change)
{
   return change->kind == CHANGE_KEY ? take_key(change) : release_keys();
}



static int take_pointer(const CHANGE *change)
{
   return change->kind == CHANGE_BUTTON ? take_button(change) : release_buttons();
}



/* its_turn:
 *  Whether the change at the head of a line came before everything that
 *  waits in the other line (a release of everything waits in both at
 *  once). A key's change that went ahead of a button's that came before
 *  it would show the program a state the hand never held: a click given
 *  on a title, its release waiting, then the key that ends the title,
 *  would reach the game's play as a click.
 */
static int its_turn(const LINE *line, const LINE *other)
{
   const CHANGE *first = &line->change[line->tail % PRESS_QUEUE];

   return other->tail == other->head
          || (int)(first->order - other->change[other->tail % PRESS_QUEUE].order) <= 0;
}



/* hand_line:
 *  Hands over the change at the head of a line if it is its turn and it
 *  need not wait; whether it did.
 */
static int hand_line(LINE *line, const LINE *other, int (*take)(const CHANGE *change))
{
   if (line->tail == line->head || !its_turn(line, other)
       || !take(&line->change[line->tail % PRESS_QUEUE]))
      return 0;
   line->tail++;
   return 1;
}



/* follow_moves:
 *  The pointer goes where the platform last put it, once no button's
 *  change waits for it and the last one has been seen.
 */
static void follow_moves(void)
{
   if (pointer.tail != pointer.head)
      return;
   if (latest_x == shown_x && latest_y == shown_y)
      return;
   if (seen(buttons_changed))
      move_pointer(latest_x, latest_y);
}



PRESS_TIME _press_hand(void)
{
   read_clock(&now.asleep, &now.progress);
   wait_left = -1;
   for (;;) {
      int handed = hand_line(&keys, &pointer, take_keyboard);

      handed |= hand_line(&pointer, &keys, take_pointer);
      if (!handed)
         break;
   }
   follow_moves();
   return wait_left;
}
