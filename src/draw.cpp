// draw.cpp: the board frames, the title picture and the end screen.
//
// Every picture is composed in buffer and reaches the screen as one whole
// copy while the pointer is hidden, so the library never draws the pointer
// into a half-copied frame.

#include "draw.h"

#include "board.h"

BITMAP *buffer;

constexpr int TEXT_TOP = 30;         // rows of the texts, top of the glyphs
constexpr int PROMPT_TOP = 90;
constexpr int RESULT_TOP = 100;
constexpr int END_PROMPT_TOP = 120;
constexpr int WIPE_STEP = 2;         // every second column and row goes black
constexpr int WIPE_COLOUR = 0;       // black at every depth

static int text_colour() { return makecol(230, 230, 230); }

// The library keeps its centred text calls only as deprecated ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// centre_text: a fixed text centred across buffer, y its top row.
static void centre_text(int y, const char *text)
{
   textprintf_centre(buffer, font, buffer->w / 2, y, text_colour(), "%s", text);
}

static void draw_count(int x, int y, int n)
{
   textprintf_centre(buffer, font, x * CELL_PIXELS + CELL_PIXELS / 2,
                     y * CELL_PIXELS + CELL_PIXELS / 2, makecol(255, 255, 255),
                     "%i", n);
}

#pragma GCC diagnostic pop

// draw_cell: cell (x, y) in its fill colour inside a border of half that
// colour. The fill is a pixel wider and taller than the cell; the cells to
// the right and below are drawn later and cover it, and beyond the last
// column and row it is clipped. The border comes from the packed fill, so at
// 16 bits it halves what the pixel really holds.
static void draw_cell(int x, int y, int colour)
{
   int px = x * CELL_PIXELS;
   int py = y * CELL_PIXELS;
   rectfill(buffer, px, py, px + CELL_PIXELS, py + CELL_PIXELS, colour);
   int border = makecol(getr(colour) / 2, getg(colour) / 2, getb(colour) / 2);
   rect(buffer, px, py, px + CELL_PIXELS - 1, py + CELL_PIXELS - 1, border);
}

// draw_board: rows top to bottom, cells left to right, each number right
// after its own cell; that order is what hides the fills' overhang.
void draw_board()
{
   const int palette[] = {
      makecol(128, 128, 128),  // STATE_COVERED
      makecol(64, 64, 64),     // STATE_OPEN
      makecol(0, 200, 0),      // STATE_FLAGGED
      makecol(200, 0, 0),      // STATE_MINE
   };
   for (int y = 0; y < BOARD_SIZE; y++) {
      for (int x = 0; x < BOARD_SIZE; x++) {
         int state = getpixel(state_map, x, y);
         if (game_over && mines[cell_index(x, y)])
            state = STATE_MINE;
         draw_cell(x, y, palette[state]);
         if (state != STATE_OPEN)
            continue;
         int n = count_mines_around(x, y);
         if (n > 0)
            draw_count(x, y, n);
      }
   }
}

static void copy_to_screen()
{
   blit(buffer, screen, 0, 0, 0, 0, buffer->w, buffer->h);
}

void present()
{
   scare_mouse();
   copy_to_screen();
   unscare_mouse();
}

// draw_title: a fused charge on dark green ground; later shapes cover
// earlier ones, the stem standing on the top of the large disc.
static void draw_title()
{
   clear_to_color(buffer, makecol(0, 64, 0));
   circlefill(buffer, 200, 300, 100, makecol(10, 10, 10));
   circlefill(buffer, 190, 290, 80, makecol(40, 40, 40));
   rectfill(buffer, 195, 168, 205, 170, makecol(255, 200, 200));
   rectfill(buffer, 195, 170, 198, 180, makecol(210, 40, 30));
   rectfill(buffer, 198, 170, 205, 180, makecol(190, 20, 0));
   rectfill(buffer, 195, 180, 197, 205, makecol(120, 90, 20));
   rectfill(buffer, 197, 180, 205, 205, makecol(90, 70, 0));
   centre_text(TEXT_TOP, "Quarryfuse");
   centre_text(PROMPT_TOP, "Press any key");
}

// title_screen: the pointer stays hidden for the whole wait.
void title_screen()
{
   draw_title();
   scare_mouse();
   copy_to_screen();
   wait_for_key();
   unscare_mouse();
}

// wait_for_key: keystrokes already waiting end it at once.
void wait_for_key()
{
   while (!keypressed()) {
   }
   while (keypressed())
      readkey();
}

// wipe_board: black lines over every even column and row, each step shown
// as it is drawn; only the odd-x, odd-y pixels keep the last board frame.
static void wipe_board()
{
   for (int i = 0; i < buffer->w; i += WIPE_STEP) {
      line(buffer, i, 0, i, buffer->h, WIPE_COLOUR);
      line(buffer, 0, i, buffer->w, i, WIPE_COLOUR);
      copy_to_screen();
   }
}

// end_screen: the pointer stays hidden from the wipe to the end of the wait.
void end_screen()
{
   scare_mouse();
   wipe_board();
   centre_text(RESULT_TOP, board_cleared() ? "Well done." : "Kaboom!");
   centre_text(END_PROMPT_TOP, "Press Any Key");
   copy_to_screen();
   wait_for_key();
   unscare_mouse();
}
