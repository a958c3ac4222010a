// headless.h: the library started on its display-less system driver, as
// the game would have it for drawing and key waits.
#ifndef QUARRYFUSE_TEST_HEADLESS_H
#define QUARRYFUSE_TEST_HEADLESS_H

// start_headless: false when the library cannot start.
bool start_headless();

// use_depth: fresh buffer, screen and grid maps, all at this colour depth.
void use_depth(int depth);

#endif
