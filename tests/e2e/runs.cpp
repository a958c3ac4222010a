// runs.cpp: boards from the game's own board code, played on the model.

#include <gtest/gtest.h>  // before X's headers, which define None and Bool

#include "runs.h"

#include <algorithm>
#include <cstdlib>

#include <allegro.h>

#include <X11/Xutil.h>

#include "board.h"
#include "headless.h"

// Lays the boards a run may have under each candidate seed, plays clicks on copies of their models
// and turns the results into frames to hold against grabbed pixels. Index k stands for the same
// seed in the runs, in first_pictures and in shown_picture's answer, so a matched picture names
// the board in play. Laying boards reseeds rand and overwrites the board code's mines, so the
// models keep copies. Comparisons pass wanted colours through a ShownAs function first, to match
// how the screen holds them.
Boards boards_of_run(long seed, int games)
{
   use_depth(16);
   // Seeded once, before the loop: the second board carries on the rand sequence of the first, as
   // in the game, which seeds only at start-up.
   srand(seed);
   Boards boards(games);
   for (Model &m : boards) {
      new_board();
      for (int i = 0; i < CELL_COUNT; i++)
         m.mine[i] = mines[i];
   }
   return boards;
}

std::vector<Boards> runs_from(long seed)
{
   std::vector<Boards> runs;
   for (int k = 0; k < SEEDS; k++)
      runs.push_back(boards_of_run(seed + k, 2));
   return runs;
}

// Indexes run row by row, so 45 gives column 5, row 2. The model must still have a safe shut cell:
// with none, pick stays -1 and the result is {-1, 0}.
std::pair<int, int> next_safe(const Model &m)
{
   int pick = -1;
   for (int i = 0; i < CELL_COUNT && pick < 0; i++)
      if (!m.mine[i] && !m.open[i] && m.count(i % BOARD_SIZE, i / BOARD_SIZE) == 0)
         pick = i;
   for (int i = 0; i < CELL_COUNT && pick < 0; i++)
      if (!m.mine[i] && !m.open[i])
         pick = i;
   return {pick % BOARD_SIZE, pick / BOARD_SIZE};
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

bool safe_in_all(const std::vector<Boards> &runs, int i)
{
   // Only run[0] counts, because the click in question falls in the first game of a run.
   for (const Boards &run : runs)
      if (run[0].mine[i])
         return false;
   return true;
}

std::vector<Frame> first_pictures(const std::vector<Boards> &runs, int i, const Flags &flags)
{
   std::vector<Frame> frames;
   for (const Boards &run : runs) {
      // A copy, so the click leaves the caller's boards as laid. The flags go in before the click,
      // since they are on the board when the player makes it.
      Model m = run[0];
      m.flag = flags;
      m.left(i % BOARD_SIZE, i / BOARD_SIZE);
      frames.push_back(frame_of(m, false));
   }
   return frames;
}

// Two boards often agree on a cell's count, and then a click on that
// numbered cell alone could not tell them apart.
bool telling(const std::vector<Boards> &runs, int i, const Flags &flags)
{
   if (!safe_in_all(runs, i))
      return false;
   std::vector<Frame> frames = first_pictures(runs, i, flags);
   // Every pair must differ: with three seeds these are 0-1, 0-2 and 1-2, and one equal pair would
   // leave the seed undecided.
   for (size_t a = 0; a < frames.size(); a++)
      for (size_t b = a + 1; b < frames.size(); b++)
         if (frames[a] == frames[b])
            return false;
   return true;
}

size_t shown_picture(const std::vector<Frame> &pictures,
                     const std::function<bool(const Frame &)> &shows)
{
   // pictures.size() doubles as "none yet": it keeps the inner loop going, ends it at the first
   // match, and is what the caller gets after a timeout.
   size_t seen = pictures.size();
   wait_for([&] {
      for (size_t k = 0; k < pictures.size() && seen == pictures.size(); k++)
         if (shows(pictures[k]))
            seen = k;
      return seen < pictures.size();
   });
   return seen;
}

// Through the library's conversion of its 16-bit screen: red and blue as
// its 5-bit scale gives them, green built from its top and bottom three
// bits, each nudged up a step past given points. So 10,10,10 arrives as
// 8,8,8 and 40,40,40 as 41,40,41; a 32-bit game's would arrive as asked.
Rgb8 expanded(Rgb c)
{
   // For 255, green is 63, split into 224 and 28; the nudges make them 226 and 29, which add up to
   // 255 again.
   int green = c.g >> 2, high = (green >> 3) << 5, low = (green & 7) << 2;
   high += (high >= 68) + (high >= 160);
   low += (low == 28);
   return {_rgb_scale_5[c.r >> 3], high + low, _rgb_scale_5[c.b >> 3]};
}

Rgb8 fields(Rgb c) { return {c.r >> 3, c.g >> 2, c.b >> 3}; }

// The board goes through meshed before either line of text is added. The model's game must be
// decided, as whatever is not won gets the losing text.
Frame end_frame(const Model &m)
{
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

int differences(const Grab &g, const Frame &want, Box skip, std::string *first, ShownAs shown)
{
   int wrong = 0;
   for (int y = 0; y < FRAME_SIDE; y++)
      for (int x = 0; x < FRAME_SIDE; x++) {
         if (skip.holds(x, y))
            continue;
         Rgb8 w = shown(want[y * FRAME_SIDE + x]), seen = g.at(x, y);
         // The order of the tests matters: wrong goes up for each differing pixel even when first
         // is null, and first is written once, for the topmost row's leftmost difference. With no
         // difference it is left untouched.
         if (!same(w, seen) && wrong++ == 0 && first)
            *first = wrong_pixel(x, y, seen, w);
      }
   return wrong;
}

std::string wrong_cells(const Grab &g, const Frame &want, Box skip, ShownAs shown)
{
   const int side = FRAME_SIDE / Model::SIDE;
   std::string cells;
   for (int cy = 0; cy < Model::SIDE; cy++)
      for (int cx = 0; cx < Model::SIDE; cx++) {
         bool wrong = false;
         // Both loops stop at the cell's first wrong pixel, so a cell is named once however much
         // of it differs.
         for (int y = cy * side; y < (cy + 1) * side && !wrong; y++)
            for (int x = cx * side; x < (cx + 1) * side && !wrong; x++)
               wrong = !skip.holds(x, y) && !same(shown(want[y * FRAME_SIDE + x]), g.at(x, y));
         if (wrong)
            cells += (cells.empty() ? "" : " ") + std::to_string(cx) + "," + std::to_string(cy);
      }
   return cells;
}

int mismatches(const Grab &g, const Frame &want, ShownAs shown, std::string *first)
{
   return differences(g, want, PARKED, first, shown);
}

int block_mismatches(Display *d, int ox, int oy, int scale, const Frame &want, ShownAs shown,
                     std::string *first, Box look)
{
   // look is in board pixels and ox, oy in screen pixels, so only look is scaled.
   const int x0 = look.left * scale, y0 = look.top * scale;
   const int w = (look.right - look.left) * scale, h = (look.bottom - look.top) * scale;
   XImage *image = XGetImage(d, DefaultRootWindow(d), ox + x0, oy + y0, w, h, AllPlanes, ZPixmap);
   // A failed grab counts as wholly wrong, so it cannot pass for a match and a waiting caller
   // tries again.
   if (!image)
      return w * h;
   int wrong = 0;
   for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++) {
         // Division maps a screen pixel to its board pixel: at scale 2, x 786 and 787 both give
         // 393, the first column of the parked pointer's box.
         int gx = x / scale, gy = y / scale;
         if (PARKED.holds(gx, gy))
            continue;
         Rgb8 seen = image_fields(image, x - x0, y - y0);
         Rgb8 wanted = shown(want[gy * FRAME_SIDE + gx]);
         if (!same(seen, wanted) && wrong++ == 0 && first)
            *first = wrong_pixel(x, y, seen, wanted) + ", in the block of the board's pixel " +
                     std::to_string(gx) + "," + std::to_string(gy);
      }
   XDestroyImage(image);
   return wrong;
}

void expect_blocks(Display *d, int ox, int oy, int scale, const Frame &want, ShownAs shown,
                   const std::string &what, int timeout_ms)
{
   if (wait_for([&] { return block_mismatches(d, ox, oy, scale, want, shown) == 0; }, timeout_ms))
      return;
   // The wait keeps no details, so the report comes from a new grab.
   std::string first;
   int wrong = block_mismatches(d, ox, oy, scale, want, shown, &first);
   ADD_FAILURE() << what << ": " << wrong << " pixels differ; first " << first;
}

// A pixel that the picture already wants in the same colour is not counted, so the result can fall
// short of the pointer's true size. The box is clipped at the frame's far edges: from x0 = 390
// only 10 of its 12 columns are read.
int pointer_pixels(const Grab &g, const Frame &want, ShownAs shown, int x0, int y0)
{
   Rgb8 black = shown(BLACK), white = shown({255, 255, 255});
   int seen = 0;
   for (int y = y0; y < std::min(y0 + POINTER_H, FRAME_SIDE); y++)
      for (int x = x0; x < std::min(x0 + POINTER_W, FRAME_SIDE); x++) {
         Rgb8 p = g.at(x, y);
         seen += (same(p, black) || same(p, white)) && !same(p, shown(want[y * FRAME_SIDE + x]));
      }
   return seen;
}
