/* held_exit: a Windows program of the library's whose window thread is
 * held for good when the program ends, as DirectInput under Wine now and
 * then holds it inside a device's Acquire. The library's exit, which asks
 * that thread to let go of the keyboard and the mouse, must still end the
 * process. Exits with 0 once the thread is held; 2 if the library does not
 * start. */
#include <allegro.h>
#include <winalleg.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintwin.h>

static HANDLE holding;  /* set once the window thread is held */

/* hold_for_good: [window thread] never returns. */
static int hold_for_good(void)
{
   SetEvent(holding);
   Sleep(INFINITE);
   return 0;
}

int main(void)
{
   if (allegro_init() != 0 || install_keyboard() != 0 || install_mouse() < 0)
      return 2;
   holding = CreateEvent(NULL, TRUE, FALSE, NULL);
   wnd_schedule_proc(hold_for_good);
   WaitForSingleObject(holding, INFINITE);
   return 0;  /* the library's exit runs after main */
}
END_OF_MAIN()
