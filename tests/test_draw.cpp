// Board frames, the title picture and the end screen, read back pixel by
// pixel at every colour depth the game may run at.

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "board.h"
#include "draw.h"
#include "support.h"

namespace {

struct Rgb {
   int r, g, b;
   int pixel() const { return makecol(r, g, b); }
};

const Rgb FILLS[] = {{128, 128, 128}, {64, 64, 64}, {0, 200, 0}, {200, 0, 0}};
// Borders halve the fill as the pixel holds it: at 16 bits the fill has
// lost its low bits, and what the library reads back differs a little.
const Rgb BORDERS_16[] = {{65, 64, 65}, {32, 32, 32}, {0, 101, 0}, {102, 0, 0}};
const Rgb BORDERS[] = {{64, 64, 64}, {32, 32, 32}, {0, 100, 0}, {100, 0, 0}};
const Rgb WHITE = {255, 255, 255};
const Rgb TEXT = {230, 230, 230};

// Counts 1 to 6 at the centres of the blocks of rows 0 to 2, 7 and 8 at
// those of rows 4 to 6; a few mines further down for flags and covers.
Picture drawing_board = {
   "*..**.************..",
   ".........*..*.**.*..",
   "...............*....",
   "....................",
   "******..............",
   "*.**.*..............",
   "**.***..............",
   "....................",
   "....................",
   "....................",
   "..........*.........",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "....................",
   "...................*",
};

struct TextBox {
   const char *text;
   int y, left, right;  // top row, and the columns its glyphs may use
};

const TextBox TITLE = {"Quarryfuse", 30, 160, 239};
const TextBox TITLE_PROMPT = {"Press any key", 90, 148, 251};
const TextBox WON = {"Well done.", 100, 160, 239};
const TextBox LOST = {"Kaboom!", 100, 172, 227};
const TextBox END_PROMPT = {"Press Any Key", 120, 148, 251};

class Drawing : public ::testing::TestWithParam<int> {
protected:
   void SetUp() override
   {
      use_depth(GetParam());
      scratch = create_bitmap(400, 400);
      clear_keybuf();
   }
   void TearDown() override { destroy_bitmap(scratch); }

   // text_mask: the glyphs of text as the library's font sets them, centred
   // on x with y as the top row, into scratch (non-zero where set).
   BITMAP *text_mask(const char *text, int x, int y)
   {
      clear_bitmap(scratch);
      textout_centre_ex(scratch, font, text, x, y, WHITE.pixel(), -1);
      return scratch;
   }

   // texts_mask: the glyphs of the texts centred across the picture, each
   // checked to lie in its box.
   BITMAP *texts_mask(std::initializer_list<TextBox> boxes)
   {
      clear_bitmap(scratch);
      for (const TextBox &b : boxes)
         textout_centre_ex(scratch, font, b.text, 200, b.y, WHITE.pixel(), -1);
      for (int y = 0; y < 400; y++)
         for (int x = 0; x < 400; x++) {
            if (!getpixel(scratch, x, y))
               continue;
            bool boxed = false;
            for (const TextBox &b : boxes)
               boxed |= x >= b.left && x <= b.right && y >= b.y && y <= b.y + 7;
            EXPECT_TRUE(boxed) << "glyph pixel " << x << "," << y;
         }
      return scratch;
   }

   // Lay the drawing board with every state: open cells with counts 0 to
   // 8, covered and flagged numbered cells, flagged mines and safe flags,
   // and a mine that was hit.
   void lay_every_state()
   {
      load_board(drawing_board);
      for (int i = 0; i < 6; i++)
         putpixel(state_map, 1 + 3 * i, 1, STATE_OPEN);
      putpixel(state_map, 1, 5, STATE_OPEN);
      putpixel(state_map, 4, 5, STATE_OPEN);
      putpixel(state_map, 12, 12, STATE_OPEN);     // count 0
      putpixel(state_map, 9, 10, STATE_FLAGGED);   // safe, count 1
      putpixel(state_map, 10, 10, STATE_FLAGGED);  // a mine
      putpixel(state_map, 19, 0, STATE_FLAGGED);   // safe, count 0
      putpixel(state_map, 0, 0, STATE_MINE);
   }

   // expect_board_frame: every pixel of buffer as the board state says:
   // a cell's own border and fill, and its digit inside the glyph box.
   void expect_board_frame()
   {
      const Rgb *borders = GetParam() == 16 ? BORDERS_16 : BORDERS;
      int wrong = 0;
      for (int cy = 0; cy < BOARD_SIZE; cy++)
         for (int cx = 0; cx < BOARD_SIZE; cx++) {
            int state = getpixel(state_map, cx, cy);
            if (game_over && mines[cell_index(cx, cy)])
               state = STATE_MINE;
            int n = count_mines_around(cx, cy);
            bool digit = state == STATE_OPEN && n > 0;
            BITMAP *glyph = digit ? text_mask(std::to_string(n).c_str(), 4, 0) : nullptr;
            for (int ly = 0; ly < CELL_PIXELS; ly++)
               for (int lx = 0; lx < CELL_PIXELS; lx++) {
                  int want = FILLS[state].pixel();
                  if (lx == 0 || ly == 0 || lx == 19 || ly == 19)
                     want = borders[state].pixel();
                  else if (glyph && lx >= 6 && lx <= 13 && ly >= 10 && ly <= 17 &&
                           getpixel(glyph, lx - 6, ly - 10))
                     want = WHITE.pixel();
                  int px = cx * CELL_PIXELS + lx, py = cy * CELL_PIXELS + ly;
                  if (getpixel(buffer, px, py) != want && wrong++ < 5)
                     ADD_FAILURE() << "pixel " << px << "," << py << " of cell " << cx
                                   << "," << cy << " (state " << state << ", count " << n
                                   << ") is " << std::hex << getpixel(buffer, px, py)
                                   << ", not " << want;
               }
         }
      EXPECT_EQ(wrong, 0);
   }

   BITMAP *scratch = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Depths, Drawing, ::testing::Values(16, 24, 32));

TEST_P(Drawing, BoardDuringPlayHidesTheMines)
{
   lay_every_state();
   clear_to_color(buffer, makecol(255, 0, 255));
   draw_board();
   expect_board_frame();
   // The digits really are there, one white pixel at least in each box.
   for (int count = 1; count <= 8; count++) {
      int cx = count <= 6 ? 1 + 3 * (count - 1) : 1 + 3 * (count - 7);
      int cy = count <= 6 ? 1 : 5;
      ASSERT_EQ(count_mines_around(cx, cy), count);
      int white = 0;
      for (int y = 10; y <= 17; y++)
         for (int x = 6; x <= 13; x++)
            white += getpixel(buffer, cx * 20 + x, cy * 20 + y) == WHITE.pixel();
      EXPECT_GT(white, 0) << "count " << count;
   }
}

TEST_P(Drawing, BoardOfADecidedGameShowsEveryMine)
{
   lay_every_state();
   game_over = 1;
   draw_board();
   expect_board_frame();
   EXPECT_EQ(getpixel(buffer, 205, 205), FILLS[STATE_MINE].pixel());  // flagged mine
   EXPECT_EQ(getpixel(buffer, 185, 205), FILLS[STATE_FLAGGED].pixel());  // safe flag
   EXPECT_EQ(getpixel(buffer, 390, 390), FILLS[STATE_MINE].pixel());  // covered mine
   game_over = 0;
}

TEST_P(Drawing, PresentCopiesTheWholeBuffer)
{
   lay_every_state();
   draw_board();
   clear_to_color(screen, makecol(1, 2, 3));
   present();
   for (int y = 0; y < 400; y += 3)
      for (int x = 0; x < 400; x += 3)
         ASSERT_EQ(getpixel(screen, x, y), getpixel(buffer, x, y)) << x << "," << y;
}

TEST_P(Drawing, TitlePicture)
{
   clear_to_color(buffer, makecol(255, 0, 255));  // a board frame was here
   simulate_keypress(KEY_A << 8);
   title_screen();
   struct {
      int x, y;
      Rgb colour;
      const char *what;
   } points[] = {
      {5, 5, {0, 64, 0}, "ground"},
      {399, 150, {0, 64, 0}, "ground"},
      {200, 399, {10, 10, 10}, "large disc, lowest row inside"},
      {290, 300, {10, 10, 10}, "large disc beside the small one"},
      {200, 206, {10, 10, 10}, "large disc below the stem"},
      {300, 200, {0, 64, 0}, "ground beside the top of the disc"},
      {190, 290, {40, 40, 40}, "small disc centre"},
      {111, 290, {40, 40, 40}, "small disc left edge"},
      {195, 168, {255, 200, 200}, "stem tip"},
      {205, 169, {255, 200, 200}, "stem tip"},
      {195, 170, {210, 40, 30}, "stem, left of the band"},
      {197, 179, {210, 40, 30}, "stem, left of the band"},
      {198, 170, {190, 20, 0}, "stem, right of the band"},
      {205, 179, {190, 20, 0}, "stem, right of the band"},
      {195, 180, {120, 90, 20}, "stem foot, left"},
      {196, 205, {120, 90, 20}, "stem foot, left"},
      {197, 180, {90, 70, 0}, "stem foot, right"},
      {205, 205, {90, 70, 0}, "stem foot, right"},
      {200, 201, {90, 70, 0}, "stem over the disc"},
      {200, 167, {0, 64, 0}, "above the stem"},
      {194, 175, {0, 64, 0}, "left of the stem"},
      {206, 175, {0, 64, 0}, "right of the stem"},
   };
   for (auto p : points) {
      SCOPED_TRACE(p.what);
      EXPECT_EQ(getpixel(buffer, p.x, p.y), p.colour.pixel()) << p.x << "," << p.y;
   }
   // Text colour stands exactly on the glyphs, with no box behind them.
   BITMAP *mask = texts_mask({TITLE, TITLE_PROMPT});
   int text_pixels = 0;
   for (int y = 0; y < 400; y++)
      for (int x = 0; x < 400; x++) {
         bool glyph = getpixel(mask, x, y) != 0;
         text_pixels += glyph;
         ASSERT_EQ(getpixel(buffer, x, y) == TEXT.pixel(), glyph) << x << "," << y;
         ASSERT_EQ(getpixel(screen, x, y), getpixel(buffer, x, y)) << x << "," << y;
      }
   EXPECT_GT(text_pixels, 100);
}

TEST_P(Drawing, EndScreenMeshesTheLastFrameUnderTheResult)
{
   struct {
      bool cleared;
      TextBox result;
   } rows[] = {{false, LOST}, {true, WON}};
   for (auto row : rows) {
      SCOPED_TRACE(row.result.text);
      lay_every_state();
      game_over = 1;
      revealed_count = row.cleared ? CELL_COUNT - mine_count : 0;
      draw_board();
      BITMAP *frame = create_bitmap(400, 400);
      blit(buffer, frame, 0, 0, 0, 0, 400, 400);
      simulate_keypress(KEY_SPACE << 8);
      end_screen();
      EXPECT_FALSE(keypressed());
      BITMAP *mask = texts_mask({row.result, END_PROMPT});
      int kept = 0;
      for (int y = 0; y < 400; y++)
         for (int x = 0; x < 400; x++) {
            int want = 0;
            if (getpixel(mask, x, y))
               want = TEXT.pixel();
            else if (x % 2 == 1 && y % 2 == 1)
               want = getpixel(frame, x, y);
            kept += want == getpixel(frame, x, y) && want != 0;
            ASSERT_EQ(getpixel(buffer, x, y), want) << x << "," << y;
            ASSERT_EQ(getpixel(screen, x, y), want) << x << "," << y;
         }
      EXPECT_GT(kept, 39000);  // about a quarter of the frame shows through
      destroy_bitmap(frame);
      game_over = 0;
   }
}

TEST_P(Drawing, KeyWaitEndsOnAWaitingKeyAndEmptiesTheBuffer)
{
   for (int k : {KEY_ESC, KEY_ENTER, KEY_Z})
      simulate_keypress(k << 8);
   wait_for_key();
   EXPECT_FALSE(keypressed());
}

}  // namespace
