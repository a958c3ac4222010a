// shell.cpp: start-up, the play loop with its click recogniser, shutdown.
//
// The library keeps key, mouse_x, mouse_y and mouse_b up to date on its own
// thread; the play loop only reads them, once each a pass, and polls without
// pausing.

#include "shell.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <allegro.h>

#include "board.h"
#include "draw.h"

int32_t pressed_cell = NO_PRESS;
uint32_t pressed_buttons = 0;
int32_t redraw = 1;

constexpr int SCREEN_SIDE = BOARD_SIZE * CELL_PIXELS;  // 400 pixels, across and down
constexpr int COLOUR_DEPTHS[] = {16, 32, 24};   // tried in this order
constexpr uint32_t LEFT_BUTTON = 1;             // bit 0 of mouse_b

// fail_start: the one way out when the game cannot start. A Windows
// program without a console has nowhere to print: there the library shows
// the message in a box and returns once the player has closed it.
[[noreturn]] static void fail_start(const char *what, const char *why)
{
#ifdef ALLEGRO_WINDOWS
   allegro_message("quarryfuse: %s: %s\n", what, why);
#else
   fprintf(stderr, "quarryfuse: %s: %s\n", what, why);
#endif
   exit(1);
}

// start_library: where the library cannot reach a display it returns an
// error, often with no text of its own, instead of ending the process.
static void start_library()
{
   if (allegro_init() == 0)
      return;
   if (allegro_error[0] != '\0')
      fail_start("cannot start Allegro", allegro_error);
   fail_start("cannot start Allegro",
              "no display could be opened (is DISPLAY set?)");
}

// set_display_mode: the first depth at which a 400 x 400 display opens
// stays the depth of everything created later.
static void set_display_mode()
{
   for (int depth : COLOUR_DEPTHS) {
      set_color_depth(depth);
      if (set_gfx_mode(GFX_AUTODETECT, SCREEN_SIDE, SCREEN_SIDE, 0, 0) >= 0)
         return;
   }
   fail_start("no 400 x 400 display at 16, 32 or 24 bits per pixel",
              allegro_error);
}

void init_game()
{
   start_library();
   install_mouse();
   install_keyboard();
   srand(time(nullptr));  // the only seeding: every board of the run follows
   set_display_mode();
   buffer = create_bitmap(SCREEN_W, SCREEN_H);
   state_map = create_bitmap(BOARD_SIZE, BOARD_SIZE);
   fill_map = create_bitmap(BOARD_SIZE, BOARD_SIZE);
   snapshot_map = create_bitmap(BOARD_SIZE, BOARD_SIZE);
   reveal_map = create_bitmap(BOARD_SIZE, BOARD_SIZE);
   show_mouse(screen);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
   text_mode(-1);  // text over a transparent background
#pragma GCC diagnostic pop
}

void start_play()
{
   game_over = 0;
   redraw = 1;
}

// click_cell: a left button among the first buttons seen down uncovers,
// any other click flags, whatever the cell shows. A mine hit needs no win
// test: it ends the game lost.
static void click_cell(int x, int y)
{
   if (pressed_buttons & LEFT_BUTTON) {
      if (mines[cell_index(x, y)]) {
         putpixel(state_map, x, y, STATE_MINE);
         game_over = 1;
         return;
      }
      reveal_cell(x, y);
   } else {
      putpixel(state_map, x, y, STATE_FLAGGED);
      putpixel(fill_map, x, y, FILL_FLAG);
   }
   game_over = board_cleared();
}

// play_pass: a click is a press and the release of every button with the
// pointer over the same cell; where it went in between does not matter. The
// buttons seen in the pass the press began decide what the click does. The
// pass that decides the game still draws, so the last frame shows the mines.
pass_result play_pass()
{
   if (game_over)
      return DECIDED;
   if (key[KEY_ESC])
      return QUIT;
   int x = mouse_x / CELL_PIXELS;
   int y = mouse_y / CELL_PIXELS;
   int index = cell_index(x, y);
   uint32_t buttons = mouse_b;
   if (buttons != 0) {
      if (pressed_cell == NO_PRESS) {
         pressed_buttons = buttons;
         pressed_cell = index;
      }
   } else {
      if (pressed_cell == index) {
         click_cell(x, y);
         redraw = 1;
      }
      pressed_cell = NO_PRESS;
   }
   if (redraw) {
      draw_board();
      present();
      redraw = 0;
   }
   return PLAYING;
}

void shutdown_game()
{
   destroy_bitmap(buffer);
   destroy_bitmap(state_map);
   destroy_bitmap(snapshot_map);
   destroy_bitmap(reveal_map);
   destroy_bitmap(fill_map);
}
