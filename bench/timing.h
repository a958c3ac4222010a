// timing.h: clocks, spins and pixel reads shared by the measurements on a
// real X server, natively and under Wine.
#ifndef QUARRYFUSE_BENCH_TIMING_H
#define QUARRYFUSE_BENCH_TIMING_H

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "xsession.h"

using Clock = std::chrono::steady_clock;

// The library's input rule changes a button only where the pointer has
// rested 50 ms; a click's wait for that is not the click's own, so every
// measured click rests this long on its cell first.
constexpr unsigned REST_US = 100000;

double ms_since(Clock::time_point t);

// raw: the 16-bit pixel at x, y, as 5-6-5 fields.
Rgb8 raw(Display *d, int x, int y);

// is: whether the 16-bit pixel is the colour given in 8-bit channels.
bool is(Rgb8 seen, int r, int g, int b);

// spin_until: polls without sleeping, for the first moment it holds.
template <typename F> bool spin_until(F condition, double timeout_ms)
{
   Clock::time_point start = Clock::now();
   while (ms_since(start) < timeout_ms)
      if (condition())
         return true;
   return false;
}

double percentile(std::vector<double> v, double p);

// flag_latency: a right click on the i-th cell of the top rows of a window
// at x0, y0, the pointer left on it; the time from the release to the cell
// turning green, or -1 (and a word on stderr) if it never does.
// At a scale, the window's pixels are blocks of that side; extra_rest_us
// more before the press puts it at another phase of the library's tick.
double flag_latency(Display *d, int i, int x0 = 0, int y0 = 0, int scale = 1,
                    unsigned extra_rest_us = 0);

// print_table_head: a Markdown table's head row and its rule.
void print_table_head(const std::vector<std::string> &columns);

// peak_kib: the most memory the process has had resident, in KiB; -1 if
// it cannot be read.
long peak_kib(pid_t pid);

// ignore_gone_windows: an X error handler for a server where Wine makes and
// destroys windows of its own while a program starts, so that one may be
// gone between listing and reading it; any other error ends the bench.
int ignore_gone_windows(Display *, XErrorEvent *e);

// What a player waits for at one scale, and the table that sets a scale of
// 2 beside a scale of 1, its first column headed as given.
struct ScaleFigures {
   std::vector<double> start_ms, latency_ms;
   long peak_kib = 0;
};
void print_scale_table(const char *figure, const ScaleFigures &one, const ScaleFigures &two);

#endif
