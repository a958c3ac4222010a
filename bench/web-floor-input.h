/*
 *  The floor's library is built without the patch that lets the page wake
 *  its input thread; the web platform's system driver still sets the two
 *  hooks that patch adds, so they are declared for every file of the
 *  library (given with -include), defined in web-floor-input.c, and never
 *  called.
 */

#ifndef WEB_FLOOR_INPUT_H
#define WEB_FLOOR_INPUT_H

extern int (*_unix_bg_rest)(long usec);
extern void (*_unix_bg_between_ticks)(void);

#endif
