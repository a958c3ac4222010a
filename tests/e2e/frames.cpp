// frames.cpp: the model's pictures and the window held against them.

#include "frames.h"

#include <cstdlib>

#include "board.h"
#include "headless.h"

// Dropping the low bits brings 8-bit colours to the precision of a 16-bit pixel: 230/230/230
// becomes 28/57/28.
Rgb8 fields(Rgb c) { return {c.r >> 3, c.g >> 2, c.b >> 3}; }

bool same(Rgb8 a, Rgb8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

std::vector<Model> boards_of_run(long seed, int games)
{
   use_depth(16);
   // Seeded once, before the loop: each new_board goes on with the same rand sequence, so later
   // boards depend on the earlier ones.
   srand(seed);
   std::vector<Model> boards(games);
   for (Model &m : boards) {
      // new_board overwrites the global mines, so each layout is copied out before the next is
      // laid.
      new_board();
      for (int i = 0; i < CELL_COUNT; i++)
         m.mine[i] = mines[i];
   }
   return boards;
}

Frame frame_of(const Model &m, bool decided)
{
   int shown[CELL_COUNT], count[CELL_COUNT];
   for (int i = 0; i < CELL_COUNT; i++) {
      shown[i] = m.shown(i, decided);
      count[i] = m.count(i % BOARD_SIZE, i / BOARD_SIZE);
   }
   return board_frame(shown, count, 16);
}

Frame end_frame(const Model &m)
{
   // Ten glyphs of 8 pixels centred on column 200 span 160 to 239; the seven of the other text
   // span 172 to 227.
   Frame f = m.won() ? with_text(meshed(frame_of(m, true)), "Well done.", 100, 160, 239)
                     : with_text(meshed(frame_of(m, true)), "Kaboom!", 100, 172, 227);
   return with_text(f, "Press Any Key", 120, 148, 251);
}

std::string wrong_pixel(int x, int y, Rgb8 seen, Rgb8 want)
{
   return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
          std::to_string(seen.r) + "/" + std::to_string(seen.g) + "/" + std::to_string(seen.b) +
          ", not " + std::to_string(want.r) + "/" + std::to_string(want.g) + "/" +
          std::to_string(want.b);
}

int differences(const Grab &g, const Frame &want, Box skip, std::string *first)
{
   int wrong = 0;
   for (int y = 0; y < FRAME_SIDE; y++)
      for (int x = 0; x < FRAME_SIDE; x++) {
         if (skip.holds(x, y))
            continue;
         Rgb8 w = fields(want[y * FRAME_SIDE + x]), seen = g.at(x, y);
         // The increment precedes the null test on first, so mismatches count without a string
         // too.
         if (!same(w, seen) && wrong++ == 0 && first)
            *first = wrong_pixel(x, y, seen, w);
      }
   return wrong;
}
