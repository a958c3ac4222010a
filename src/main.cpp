// main.cpp: Quarryfuse, a mine-clearing puzzle on a 20 x 20 board.
//
// Games follow one another for as long as the program runs: lay a board,
// show the title, play until a mine is hit or every safe cell is open, show
// the end screen. Escape held during play is the only way out.

#include <allegro.h>

#include "board.h"
#include "draw.h"
#include "shell.h"

int main()
{
   init_game();
   for (;;) {
      new_board();
      title_screen();
      start_play();
      pass_result result;
      do
         result = play_pass();
      while (result == PLAYING);
      if (result == QUIT)
         break;
      end_screen();
   }
   shutdown_game();
   return 0;
}
END_OF_MAIN()
