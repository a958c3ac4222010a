// polls.cpp: the game's polls, counted for the web platform's press rule.
//
// A browser tells no thread how long another has run, and the game's
// thread polls key[], mouse_x and mouse_b without calling into the
// library, so the library cannot see it run. The game is linked with
// --wrap for its two polling calls (each pass of the play loop, and each
// look at the key buffer while the title or the end screen waits), and
// each call counts here before it reads anything: the input thread then
// knows, whatever the game's thread was held off the processor, whether a
// poll has begun and ended since it handed a change over.

#include <allegro.h>

#include "shell.h"

extern "C" {
// polls begun; the web driver reads it (see its press_clock)
unsigned long long _web_program_polls = 0;

pass_result __real__Z9play_passv();
pass_result __wrap__Z9play_passv();
int __real_keypressed();
int __wrap_keypressed();
}

static void count_poll()
{
   __atomic_fetch_add(&_web_program_polls, 1, __ATOMIC_SEQ_CST);
}

pass_result __wrap__Z9play_passv()
{
   count_poll();
   return __real__Z9play_passv();
}

int __wrap_keypressed()
{
   count_poll();
   return __real_keypressed();
}
