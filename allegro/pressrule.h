/*
 *  The press rule: how every port hands the platform's input to the
 *  library, so that a program that polls key[], mouse_b and mouse_x once a
 *  pass sees every press, where it happened.
 *
 *  Platforms deliver a press and its release together (a touchpad's tap,
 *  a remote desktop, a test's injected click, a busy browser), and a
 *  polling program would see neither. Under this rule:
 *
 *  - a press stays visible for PRESS_HOLD_TICKS ticks before its release,
 *    so a program starved of the processor for a few ticks still sees it;
 *  - each key and each button changes at most once a tick;
 *  - a button changes only where the pointer stands, and the pointer
 *    rests there PRESS_HOLD_TICKS ticks before the change and as long
 *    after it: the place a program reads with the buttons is the place of
 *    the change, even when the program is held up between the two reads;
 *  - nothing is dropped: a change that does not fit is refused, and the
 *    driver offers it again.
 *
 *  The driver feeds the platform's events in as they come and calls
 *  _press_tick() once a tick; the rule hands over what the tick may take
 *  through the two handlers given to _press_start(). A driver that learns
 *  of an event between ticks may call _press_hand() to hand over at once
 *  what the rule lets go then. Every call is made from one thread. The rule knows nothing of the library: key numbers and
 *  the word that goes with a key are the driver's own.
 */

#ifndef PRESSRULE_H
#define PRESSRULE_H

#ifdef __cplusplus
extern "C" {
#endif

#define PRESS_HOLD_TICKS   5     /* ticks a press is seen before its release */
#define PRESS_KEYS         512   /* key numbers a driver may use: 0 to PRESS_KEYS - 1 */
#define PRESS_BUTTONS      3     /* buttons 0 to 2, bits 1, 2 and 4 of the handed state */
#define PRESS_QUEUE        256   /* changes waiting for their tick */

/* what the rule hands over: a key's change, with the driver's word for it;
 * the pointer's place (x below 0: not known yet) and the buttons held */
typedef void (*PRESS_KEY_HANDLER)(int key, int down, int word);
typedef void (*PRESS_MOUSE_HANDLER)(int x, int y, int buttons);

/* _press_start: forgets everything and hands over through these from now */
void _press_start(PRESS_KEY_HANDLER key_handler, PRESS_MOUSE_HANDLER mouse_handler);

/* _press_key, _press_button, _press_release_all: a change, in the order
 * the platform gave it; FALSE (0) if it does not fit now. A button's
 * place below 0 is wherever the last move put the pointer. */
int _press_key(int key, int down, int word);
int _press_button(int button, int down, int x, int y);
int _press_release_all(void);

/* _press_move: where the pointer is now; a move never waits in line, the
 * latest place is the one handed over */
void _press_move(int x, int y);

/* _press_tick: a tick has passed; hands over what it may take, in order */
void _press_tick(void);

/* _press_hand: between ticks, hands over what this tick may still take */
void _press_hand(void);

#ifdef __cplusplus
}
#endif

#endif
