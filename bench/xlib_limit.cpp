// xlib_limit.cpp: what the X server and the measurement itself take for a
// click, with no library between: a bare X program that paints the cell
// under each release the moment X hands it the event, and flushes. Its
// waits are the least any program's can be on this machine, and the
// measurement's own share of every other figure. Ends when killed.

#include <X11/Xlib.h>

namespace {

constexpr int SIDE = 400;  // pixels across and down the window, as the game's
constexpr int CELL = 20;
// 16-bit pixels, 5-6-5: the dark green ground of the first picture and the
// flag's green.
constexpr unsigned long GROUND = 64 >> 2 << 5;
constexpr unsigned long FLAG = 200 >> 2 << 5;

}  // namespace

int main()
{
   Display *d = XOpenDisplay(nullptr);
   if (!d)
      return 1;
   Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, SIDE, SIDE, 0, 0, GROUND);
   XSelectInput(d, w, ButtonReleaseMask);
   XMapWindow(d, w);
   GC gc = XCreateGC(d, w, 0, nullptr);
   XSetForeground(d, gc, FLAG);
   XFlush(d);
   for (;;) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != ButtonRelease)
         continue;
      XFillRectangle(d, w, gc, e.xbutton.x / CELL * CELL, e.xbutton.y / CELL * CELL, CELL, CELL);
      XFlush(d);
   }
}
