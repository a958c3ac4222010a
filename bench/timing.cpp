// timing.cpp: clocks and pixel reads for the measurements.

#include "timing.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

double ms_since(Clock::time_point t)
{
   return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

Rgb8 raw(Display *d, int x, int y)
{
   // The root window's image takes in the windows on top of it, so x and y are screen coordinates;
   // each read waits for the server's reply.
   XImage *image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
   unsigned long p = XGetPixel(image, 0, 0);
   XDestroyImage(image);
   // Red is the top 5 bits, green the middle 6, blue the low 5: 0x0640 gives 0, 50, 0.
   return {int(p >> 11 & 31), int(p >> 5 & 63), int(p & 31)};
}

bool is(Rgb8 seen, int r, int g, int b)
{
   // The channels lose the low bits that 5-6-5 cannot hold, so green 200 is compared as 50.
   return seen.r == r >> 3 && seen.g == g >> 2 && seen.b == b >> 3;
}

double percentile(std::vector<double> v, double p)
{
   std::sort(v.begin(), v.end());
   // Of 30 values, p = 0.5 picks index 15; p = 1 would index past the end and is held to the
   // largest. v must not be empty.
   size_t i = std::min(v.size() - 1, size_t(p * v.size()));
   return v[i];
}

double flag_latency(Display *d, int i, int x0, int y0, int scale, unsigned extra_rest_us)
{
   // Cells run 20 to a row: i = 23 at scale 2 lies 120 right and 40 down of x0, y0.
   int cx = x0 + i % 20 * 20 * scale, cy = y0 + i / 20 * 20 * scale;
   move_pointer(d, cx + 10 * scale, cy + 10 * scale);
   usleep(REST_US + extra_rest_us);  // at rest on the cell before the press, as a player's pointer is
   XTestFakeButtonEvent(d, 3, True, CurrentTime);
   XSync(d, False);
   usleep(60000);
   XTestFakeButtonEvent(d, 3, False, CurrentTime);
   // The server has handled the release before the clock starts, so sending it is not counted.
   XSync(d, False);
   Clock::time_point released = Clock::now();
   if (spin_until([&] { return is(raw(d, cx + 4 * scale, cy + 4 * scale), 0, 200, 0); }, 2000))
      return ms_since(released);
   fprintf(stderr, "click %d was not seen\n", i);
   return -1;
}

void print_table_head(const std::vector<std::string> &columns)
{
   for (const std::string &column : columns)
      printf("| %s ", column.c_str());
   printf("|\n");
   for (size_t i = 0; i < columns.size(); i++)
      printf("|---");
   printf("|\n");
}

long peak_kib(pid_t pid)
{
   std::ifstream status("/proc/" + std::to_string(pid) + "/status");
   std::string line;
   while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0)
         return atol(line.c_str() + 6);
   return -1;
}

int ignore_gone_windows(Display *, XErrorEvent *e)
{
   if (e->error_code != BadWindow && e->error_code != BadDrawable) {
      fprintf(stderr, "X error %d\n", e->error_code);
      exit(1);
   }
   return 0;
}

void print_scale_table(const char *figure, const ScaleFigures &one, const ScaleFigures &two)
{
   print_table_head({figure, "k = 1", "k = 2", "k = 2 less k = 1"});
   auto row = [](const char *name, double a, double b) {
      // The last column is signed: a minus means k = 2 had the lower figure.
      printf("| %s | %.2f | %.2f | %+.2f |\n", name, a, b, b - a);
   };
   row("click to picture, median (ms)", percentile(one.latency_ms, 0.5),
       percentile(two.latency_ms, 0.5));
   row("click to picture, 95th percentile (ms)", percentile(one.latency_ms, 0.95),
       percentile(two.latency_ms, 0.95));
   row("start to the whole first picture, median (ms)", percentile(one.start_ms, 0.5),
       percentile(two.start_ms, 0.5));
   row("peak resident memory (KiB)", double(one.peak_kib), double(two.peak_kib));
}
