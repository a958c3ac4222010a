// musl_rand.cpp: the rand and srand of the web build's C library (musl, as
// Emscripten ships it), in place of glibc's for the web tests, so that the
// model lays the boards that the game lays in the browser.

#include <cstdint>

extern "C" {
void srand(unsigned seed);
int rand();
}

static uint64_t rand_state;

void srand(unsigned seed) { rand_state = seed - 1; }

int rand()
{
   rand_state = 6364136223846793005ULL * rand_state + 1;
   return static_cast<int>(rand_state >> 33);
}
