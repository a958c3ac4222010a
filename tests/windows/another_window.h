/* another_window: for the test programs of the library's, a second window
 * of the program's that takes the activation from the library's. */
#ifndef ANOTHER_WINDOW_H
#define ANOTHER_WINDOW_H

/* activate_another_window: [main thread] another window of the program's
 * takes the activation from the library's window, and the library's window
 * thread hears of it; FALSE if it never does. */
int activate_another_window(void);

#endif
