// Board frames, the title picture and the end screen, read back pixel by
// pixel at every colour depth the game may run at.

#include <string>

#include <gtest/gtest.h>

#include "board.h"
#include "draw.h"
#include "reference.h"
#include "support.h"

namespace {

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

// expect_picture: every pixel of the bitmap is the reference's colour as
// this depth packs it.
void expect_picture(BITMAP *b, const Frame &want)
{
   int wrong = 0;
   for (int y = 0; y < FRAME_SIDE; y++)
      for (int x = 0; x < FRAME_SIDE; x++) {
         Rgb c = want[y * FRAME_SIDE + x];
         if (getpixel(b, x, y) != packed(c) && wrong++ < 5)
            ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                          << getpixel(b, x, y) << ", not " << packed(c) << std::dec << " ("
                          << c.r << "," << c.g << "," << c.b << ")";
      }
   EXPECT_EQ(wrong, 0);
}

class Drawing : public ::testing::TestWithParam<int> {
protected:
   void SetUp() override
   {
      use_depth(GetParam());
      clear_keybuf();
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

   // board_reference: the frame the board state should give.
   Frame board_reference()
   {
      int shown[CELL_COUNT], count[CELL_COUNT];
      for (int i = 0; i < CELL_COUNT; i++) {
         int x = i % BOARD_SIZE, y = i / BOARD_SIZE;
         shown[i] = game_over && mines[i] ? STATE_MINE : getpixel(state_map, x, y);
         count[i] = count_mines_around(x, y);
      }
      return board_frame(shown, count, GetParam());
   }
};

INSTANTIATE_TEST_SUITE_P(Depths, Drawing, ::testing::Values(16, 24, 32));

TEST_P(Drawing, BoardDuringPlayHidesTheMines)
{
   lay_every_state();
   clear_to_color(buffer, makecol(255, 0, 255));
   draw_board();
   expect_picture(buffer, board_reference());
   // The counts 1 to 8 are all on the board, each in white in its box.
   for (int n = 1; n <= 8; n++) {
      int cx = n <= 6 ? 1 + 3 * (n - 1) : 1 + 3 * (n - 7);
      int cy = n <= 6 ? 1 : 5;
      ASSERT_EQ(count_mines_around(cx, cy), n);
      int white = 0;
      for (int y = 10; y <= 17; y++)
         for (int x = 6; x <= 13; x++)
            white += getpixel(buffer, cx * 20 + x, cy * 20 + y) == packed(DIGIT_COLOUR);
      EXPECT_GT(white, 0) << "count " << n;
   }
   EXPECT_EQ(getpixel(buffer, 205, 205), packed(FILL_COLOURS[STATE_FLAGGED]));  // flagged mine
   EXPECT_EQ(getpixel(buffer, 390, 390), packed(FILL_COLOURS[STATE_COVERED]));  // covered mine
}

TEST_P(Drawing, BoardOfADecidedGameShowsEveryMine)
{
   lay_every_state();
   game_over = 1;
   draw_board();
   expect_picture(buffer, board_reference());
   EXPECT_EQ(getpixel(buffer, 205, 205), packed(FILL_COLOURS[STATE_MINE]));     // flagged mine
   EXPECT_EQ(getpixel(buffer, 185, 205), packed(FILL_COLOURS[STATE_FLAGGED]));  // safe flag
   EXPECT_EQ(getpixel(buffer, 390, 390), packed(FILL_COLOURS[STATE_MINE]));     // covered mine
   game_over = 0;
}

TEST_P(Drawing, PresentCopiesTheWholeBuffer)
{
   lay_every_state();
   draw_board();
   clear_to_color(screen, makecol(1, 2, 3));
   present();
   expect_picture(screen, board_reference());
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
      EXPECT_EQ(getpixel(buffer, p.x, p.y), packed(p.colour)) << p.x << "," << p.y;
   }
   expect_picture(buffer, title_frame());
   expect_picture(screen, title_frame());
}

TEST_P(Drawing, EndScreenMeshesTheLastFrameUnderTheResult)
{
   struct {
      bool cleared;
      const char *text;
      int left, right;
   } rows[] = {{false, "Kaboom!", 172, 227}, {true, "Well done.", 160, 239}};
   for (auto row : rows) {
      SCOPED_TRACE(row.text);
      lay_every_state();
      game_over = 1;
      revealed_count = row.cleared ? CELL_COUNT - mine_count : 0;
      draw_board();
      simulate_keypress(KEY_SPACE << 8);
      end_screen();
      EXPECT_FALSE(keypressed());
      Frame want = with_text(meshed(board_reference()), row.text, 100, row.left, row.right);
      want = with_text(want, "Press Any Key", 120, 148, 251);
      expect_picture(buffer, want);
      expect_picture(screen, want);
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
