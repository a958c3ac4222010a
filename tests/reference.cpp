// reference.cpp: reference pictures. Glyphs and discs come from the
// library's own font and circle routines, drawn on a bitmap of their own.

#include "reference.h"

#include <allegro.h>
#include <gtest/gtest.h>

int packed(Rgb c)
{
   return makecol(c.r, c.g, c.b);
}

Rgb border_colour(int shown, int depth)
{
   // At 16 bits the fill keeps 5, 6 and 5 bits, and its halves are of that.
   const Rgb packed16[] = {{65, 64, 65}, {32, 32, 32}, {0, 101, 0}, {102, 0, 0}};
   const Rgb exact[] = {{64, 64, 64}, {32, 32, 32}, {0, 100, 0}, {100, 0, 0}};
   return depth == 16 ? packed16[shown] : exact[shown];
}

// glyphs: a 32-bit bitmap with text drawn in white, centred on x.
static BITMAP *glyphs(const char *text, int x, int y)
{
   BITMAP *b = create_bitmap_ex(32, FRAME_SIDE, FRAME_SIDE);
   clear_bitmap(b);
   textout_centre_ex(b, font, text, x, y, makecol32(255, 255, 255), -1);
   return b;
}

Frame board_frame(const int shown[400], const int count[400], int depth)
{
   Frame f(FRAME_SIDE * FRAME_SIDE);
   for (int i = 0; i < 400; i++) {
      int cx = i % 20, cy = i / 20;
      BITMAP *digit = nullptr;
      if (shown[i] == 1 && count[i] > 0)
         digit = glyphs(std::to_string(count[i]).c_str(), 10, 10);
      for (int ly = 0; ly < 20; ly++)
         for (int lx = 0; lx < 20; lx++) {
            Rgb c = FILL_COLOURS[shown[i]];
            if (lx == 0 || ly == 0 || lx == 19 || ly == 19)
               c = border_colour(shown[i], depth);
            else if (digit && getpixel(digit, lx, ly))
               c = DIGIT_COLOUR;
            f[(cy * 20 + ly) * FRAME_SIDE + cx * 20 + lx] = c;
         }
      if (digit) {
         // The digit keeps to its glyph box, the cell's lower middle.
         for (int y = 0; y < 20; y++)
            for (int x = 0; x < 20; x++)
               if (getpixel(digit, x, y)) {
                  EXPECT_TRUE(x >= 6 && x <= 13 && y >= 10 && y <= 17)
                     << "digit " << count[i] << " at " << x << "," << y;
               }
         destroy_bitmap(digit);
      }
   }
   return f;
}

Rgb wiped(const Frame &frame, int steps, int x, int y)
{
   bool lined = (x % 2 == 0 && x < 2 * steps) || (y % 2 == 0 && y < 2 * steps);
   return lined ? BLACK : frame[y * FRAME_SIDE + x];
}

Frame meshed(const Frame &frame)
{
   Frame f = frame;
   for (int y = 0; y < FRAME_SIDE; y++)
      for (int x = 0; x < FRAME_SIDE; x++)
         f[y * FRAME_SIDE + x] = wiped(frame, WIPE_STEPS, x, y);
   return f;
}

Frame with_text(Frame frame, const char *text, int y, int left, int right)
{
   BITMAP *b = glyphs(text, FRAME_SIDE / 2, y);
   for (int py = 0; py < FRAME_SIDE; py++)
      for (int px = 0; px < FRAME_SIDE; px++)
         if (getpixel(b, px, py)) {
            EXPECT_TRUE(px >= left && px <= right && py >= y && py <= y + 7)
               << text << " at " << px << "," << py;
            frame[py * FRAME_SIDE + px] = TEXT_COLOUR;
         }
   destroy_bitmap(b);
   return frame;
}

Frame title_frame()
{
   struct Shape {
      bool disc;
      int a, b, c, d;  // disc: centre and radius; box: corners
      Rgb colour;
   };
   const Shape shapes[] = {
      {true, 200, 300, 100, 0, {10, 10, 10}},
      {true, 190, 290, 80, 0, {40, 40, 40}},
      {false, 195, 168, 205, 170, {255, 200, 200}},
      {false, 195, 170, 198, 180, {210, 40, 30}},
      {false, 198, 170, 205, 180, {190, 20, 0}},
      {false, 195, 180, 197, 205, {120, 90, 20}},
      {false, 197, 180, 205, 205, {90, 70, 0}},
   };
   // Shape numbers go into an 8-bit map, so each pixel says what covers it.
   BITMAP *b = create_bitmap_ex(8, FRAME_SIDE, FRAME_SIDE);
   clear_bitmap(b);
   int n = 1;
   for (const Shape &s : shapes) {
      if (s.disc)
         circlefill(b, s.a, s.b, s.c, n);
      else
         rectfill(b, s.a, s.b, s.c, s.d, n);
      n++;
   }
   Frame f(FRAME_SIDE * FRAME_SIDE, Rgb{0, 64, 0});
   for (int y = 0; y < FRAME_SIDE; y++)
      for (int x = 0; x < FRAME_SIDE; x++)
         if (int s = getpixel(b, x, y))
            f[y * FRAME_SIDE + x] = shapes[s - 1].colour;
   destroy_bitmap(b);
   f = with_text(f, "Quarryfuse", 30, 160, 239);
   return with_text(f, "Press any key", 90, 148, 251);
}
