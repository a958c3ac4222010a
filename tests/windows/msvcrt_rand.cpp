// msvcrt_rand.cpp: the Microsoft C runtime's rand and srand, which the
// Windows build of the game calls, in place of the C library's for the
// tests of that build, so that the model lays the boards that the game
// lays under Wine. (Wine's msvcrt computes exactly the same sequence.)

extern "C" {
void srand(unsigned seed);
int rand();
}

static unsigned rand_state = 1;  // the runtime's start, before any srand

void srand(unsigned seed) { rand_state = seed; }

int rand()
{
   rand_state = rand_state * 214013u + 2531011u;
   return (rand_state >> 16) & 0x7fff;
}
