/*
 *  The press rule: how every port hands the platform's input to the
 *  library, so that a program that polls key[], mouse_b and mouse_x once a
 *  pass sees every press, where it happened.
 *
 *  Platforms deliver a press and its release together (a touchpad's tap,
 *  a remote desktop, a test's injected click, a busy browser), and a
 *  polling program would see neither. Under this rule a change waits only
 *  for what the program needs to have read the change before it, and that
 *  is measured in the program's own progress (the processor time of the
 *  thread that polls), not in wall time: a program that runs has read a
 *  change once it has run for the rule's "seen" time after it, however
 *  long it was held off the processor meanwhile. A hand's input, whose
 *  changes come tens of milliseconds apart, never waits; a tap's release
 *  waits a millisecond and a half.
 *
 *  - a key's or a button's change waits until its previous change has
 *    been seen: a press is always seen before its release, and a release
 *    before the next press;
 *  - a button changes only where the pointer stands, once the pointer's
 *    last move there has been seen, so a program held up between reading
 *    the place and the buttons still finds them together;
 *  - the pointer moves on from a button's change only once that change
 *    has been seen: a release keeps its place;
 *  - keys and buttons wait in lines of their own, and a change waits for
 *    the other line only until what came before it there has been handed
 *    over (not seen): the program never sees a key go down before a
 *    click that came first has ended; the pointer's moves never wait in
 *    line, the latest place is the one handed over;
 *  - a change counts as seen anyway once the program has slept
 *    PRESS_ASLEEP_US after it, for a program that sleeps between its
 *    passes (where a port cannot tell its sleep, the wall's time);
 *  - nothing is dropped: a change that does not fit is refused, and the
 *    driver offers it again.
 *
 *  The driver feeds the platform's events in as they come and calls
 *  _press_hand() after them, and again when the time it returns has
 *  passed; the rule hands over what may go then through the handlers
 *  given to _press_start(). Every call is made from one thread. The rule
 *  knows nothing of the library: key numbers and the word that goes with
 *  a key are the driver's own.
 */

#ifndef PRESSRULE_H
#define PRESSRULE_H

#ifdef __cplusplus
extern "C" {
#endif

/* a polling pass with a redraw takes well under a millisecond */
#define PRESS_SEEN_US      1500      /* the program's progress in which it reads a change */
#define PRESS_ASLEEP_US    250000    /* sleep after which a change counts as seen */
#define PRESS_KEYS         512   /* key numbers a driver may use: 0 to PRESS_KEYS - 1 */
#define PRESS_BUTTONS      3     /* buttons 0 to 2, bits 1, 2 and 4 of the handed state */
#define PRESS_QUEUE        256   /* changes of each line waiting their turn */

typedef long long PRESS_TIME;    /* microseconds */

/* what the rule hands over: a key's change, with the driver's word for it;
 * the pointer's place (x below 0: not known yet) and the buttons held */
typedef void (*PRESS_KEY_HANDLER)(int key, int down, int word);
typedef void (*PRESS_MOUSE_HANDLER)(int x, int y, int buttons);

/* the rule's clock: the time the polling program has slept and its
 * progress, each in microseconds from any fixed start; a platform that
 * cannot tell its sleep gives the wall's time for it (a program held off
 * the processor, or waiting on another thread, then counts as asleep),
 * and one that cannot tell its progress gives the wall's time for both */
typedef void (*PRESS_CLOCK)(PRESS_TIME *asleep, PRESS_TIME *progress);

/* _press_start: forgets everything and hands over through these from now;
 * seen is the progress in which the program reads a change: PRESS_SEEN_US,
 * plus the clock's step where its progress moves in steps */
void _press_start(PRESS_KEY_HANDLER key_handler, PRESS_MOUSE_HANDLER mouse_handler,
                  PRESS_CLOCK clock, PRESS_TIME seen);

/* _press_key, _press_button, _press_release_all: a change, in the order
 * the platform gave it; FALSE (0) if it does not fit now. A button's
 * place below 0 is wherever the last move put the pointer. */
int _press_key(int key, int down, int word);
int _press_button(int button, int down, int x, int y);
int _press_release_all(void);

/* _press_move: where the pointer is now */
void _press_move(int x, int y);

/* _press_hand: hands over what may go now, in order; returns the wall
 * microseconds after which to call again, or -1 when nothing waits */
PRESS_TIME _press_hand(void);

#ifdef __cplusplus
}
#endif

#endif
