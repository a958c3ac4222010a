// bursts.cpp: the busy real-time process of bursts.h.

#include "bursts.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

// Forks a child that pins itself to one core, takes real-time priority and alternates spinning
// with 25 ms sleeps until the destructor kills and reaps it. hold moves a thread onto that same
// core, where it must wait out each spin.
Bursts::Bursts()
{
   cpu_set_t ours;
   sched_getaffinity(0, sizeof ours, &ours);
   for (int c = 0; c < CPU_SETSIZE; c++)
      if (CPU_ISSET(c, &ours))
         core = c;
   int ready[2];
   if (pipe(ready) != 0)
      return;
   pid = fork();
   if (pid == 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(core, &one);
      sched_param fifo{};
      fifo.sched_priority = 1;
      char ok = sched_setaffinity(0, sizeof one, &one) == 0 &&
                sched_setscheduler(0, SCHED_FIFO, &fifo) == 0;
      if (write(ready[1], &ok, 1) != 1 || !ok)
         _exit(1);
      const int bursts_ms[] = {15, 150, 30, 80};
      for (int i = 0;; i++) {
         auto until = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(bursts_ms[i % 4]);
         while (std::chrono::steady_clock::now() < until) {
         }
         usleep(25000);
      }
   }
   // Once the parent's write end is closed, a child that dies before reporting makes read return 0
   // instead of blocking for ever, and started stays false.
   close(ready[1]);
   char ok = 0;
   started = pid > 0 && read(ready[0], &ok, 1) == 1 && ok;
   close(ready[0]);
}

Bursts::~Bursts()
{
   if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
   }
}

bool Bursts::hold(pid_t thread) const
{
   cpu_set_t one;
   CPU_ZERO(&one);
   CPU_SET(core, &one);
   return sched_setaffinity(thread, sizeof one, &one) == 0;
}
