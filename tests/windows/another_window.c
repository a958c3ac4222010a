/* another_window: a second window of the program's that takes the
 * activation from the library's. */
#include <allegro.h>
#include <winalleg.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintwin.h>
#include "another_window.h"

#define DEACTIVATION_MS 10000

/* pump: handles the messages of this thread's own window. */
static void pump(void)
{
   MSG msg;
   while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
   }
}

int activate_another_window(void)
{
   HWND other = CreateWindow("STATIC", "another window", WS_OVERLAPPED | WS_VISIBLE,
                             0, 0, 8, 8, NULL, NULL, GetModuleHandle(NULL), NULL);
   DWORD start = GetTickCount();
   SetForegroundWindow(other);
   while (_win_app_foreground) {
      if (GetTickCount() - start > DEACTIVATION_MS)
         return FALSE;
      pump();
      Sleep(1);
   }
   return TRUE;
}
