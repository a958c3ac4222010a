// bursts.h: a busy real-time process that takes one core in bursts, to
// hold a game's thread off the processor as a loaded machine does.
#ifndef QUARRYFUSE_BURSTS_H
#define QUARRYFUSE_BURSTS_H

#include <sys/types.h>

// A busy real-time process on one core, in bursts of 15 to 150 ms: what it
// holds off that core is held off the processor the while. The core is the
// last one the test may run on. started: false where no real-time process
// may be started (it needs root).
struct Bursts {
   Bursts();
   ~Bursts();
   // hold: puts one thread of another process on the bursts' core alone.
   bool hold(pid_t thread) const;
   pid_t pid = -1;
   int core = -1;
   bool started = false;
};

#endif
