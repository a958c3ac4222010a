// patterns.h: the hand patterns every click-to-picture bench gives, the
// same on every port so that their tables compare.
#ifndef QUARRYFUSE_PATTERNS_H
#define QUARRYFUSE_PATTERNS_H

constexpr int GLIDE_STEP_MS = 8;  // a mouse's report interval

// A hand pattern: each click glides onto its cell, rests, then is pressed
// after a random share of the library's tick, held (a tap: pressed and
// released at once) and released; series go on gap_ms after each release,
// lone clicks only once the picture is there.
struct Pattern {
   const char *name;
   int glide_ms;  // moves every GLIDE_STEP_MS, the last onto the cell
   int rest_ms;
   int hold_ms;   // 0: a tap
   bool drift;    // one pixel to the right halfway through the hold
   int gap_ms;    // release to the next glide in a series; -1: a lone click
};

constexpr Pattern PATTERNS[] = {
   {"rested 100 ms, held 80 ms", 80, 100, 80, false, -1},
   {"rested 100 ms, held 80 ms, 1 px drift", 80, 100, 80, true, -1},
   {"rested 20 ms, held 60 ms", 80, 20, 60, false, -1},
   {"rested 20 ms, held 60 ms, 1 px drift", 80, 20, 60, true, -1},
   {"tap, rested 100 ms", 80, 100, 0, false, -1},
   {"tap, rested 20 ms", 80, 20, 0, false, -1},
   {"series, 5 a second, 1 px drift", 80, 20, 60, true, 30},
   {"series, 10 a second, 1 px drift", 40, 10, 40, true, 5},
   {"series, 15 a second, 1 px drift", 24, 5, 30, true, 3},
   {"taps, 10 a second", 48, 10, 0, false, 37},
};

#endif
