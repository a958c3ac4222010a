/* inactive_exit: a Windows program of the library's whose window is not
 * the active one when the program ends, another window having taken the
 * activation, as a game's window may have lost it by the time its exit
 * runs on a loaded machine. The library's exit must leave the window
 * inactive: activated, it switches the library back in, and the window
 * thread acquires the keyboard and the mouse again in DirectInput, which
 * under Wine now and then never returns, while the exit waits on that
 * thread with no limit in Windows' own calls. Here the window thread is
 * held for good once the window is activated after main has returned,
 * where DirectInput would hold it; the process must still end. Exits with
 * 0; 2 if the library does not start; 4 if the window never lost the
 * activation. */
#include <allegro.h>
#include <winalleg.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintwin.h>
#include "another_window.h"

#define SIDE 400

static volatile LONG ending;  /* set once main has returned */

/* hold_activation: [window thread] the library's look at each message of
 * its window, first: an activation that another thread's call brings once
 * the program is ending never returns. One that Wine hands back by itself
 * as the focus settles goes as ever. */
static int hold_activation(HWND wnd, UINT message, WPARAM wparam, LPARAM lparam, int *retval)
{
   (void)wnd;
   (void)lparam;
   (void)retval;
   if (ending && message == WM_ACTIVATE && LOWORD(wparam) != WA_INACTIVE && InSendMessage())
      Sleep(INFINITE);
   return 1;  /* the library handles the message as ever */
}

int main(void)
{
   if (allegro_init() != 0 || install_keyboard() != 0 || install_mouse() < 0)
      return 2;
   win_set_msg_pre_proc(hold_activation);
   set_window_title("inactive_exit");
   set_color_depth(16);
   if (set_gfx_mode(GFX_DIRECTX_WIN, SIDE, SIDE, 0, 0) != 0)
      return 2;
   clear_to_color(screen, makecol(255, 255, 255));
   if (!activate_another_window())
      return 4;
   InterlockedExchange(&ending, 1);
   return 0;  /* the library's exit runs after main */
}
END_OF_MAIN()
