// model.cpp: opening cells by the rules, with a queue instead of a fill.

#include "model.h"

#include <vector>

static bool inside(int x, int y)
{
   return x >= 0 && x < Model::SIDE && y >= 0 && y < Model::SIDE;
}

int Model::count(int x, int y) const
{
   int n = 0;
   for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++)
         if (inside(x + dx, y + dy))
            n += mine[(y + dy) * SIDE + x + dx];
   return n;
}

int Model::mines() const
{
   int n = 0;
   for (bool m : mine)
      n += m;
   return n;
}

int Model::opened() const
{
   int n = 0;
   for (bool o : open)
      n += o;
   return n;
}

// A cell with a mine in its block opens alone. A cell without one opens
// the blank covered cells joined to it side by side, unless it is already
// open, and then every safe cell touching one of them, corners included,
// loses its flag and opens.
void Model::left(int x, int y)
{
   int i = y * SIDE + x;
   if (mine[i]) {
      hit = i;
      return;
   }
   if (count(x, y) != 0) {
      open[i] = true;
      flag[i] = false;
      return;
   }
   if (open[i])
      return;
   std::array<bool, CELLS> flooded{};
   std::vector<int> queue = {i};
   flooded[i] = true;
   while (!queue.empty()) {
      int c = queue.back();
      queue.pop_back();
      const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (auto &s : steps) {
         int nx = c % SIDE + s[0], ny = c / SIDE + s[1];
         int n = ny * SIDE + nx;
         if (inside(nx, ny) && !flooded[n] && !open[n] && !flag[n] && count(nx, ny) == 0) {
            flooded[n] = true;
            queue.push_back(n);
         }
      }
   }
   for (int c = 0; c < CELLS; c++) {
      if (!flooded[c])
         continue;
      for (int dy = -1; dy <= 1; dy++)
         for (int dx = -1; dx <= 1; dx++) {
            int nx = c % SIDE + dx, ny = c / SIDE + dy;
            int n = ny * SIDE + nx;
            if (inside(nx, ny) && !mine[n]) {
               open[n] = true;
               flag[n] = false;
            }
         }
   }
}

void Model::other(int x, int y)
{
   int i = y * SIDE + x;
   flag[i] = true;
   open[i] = false;
}

int Model::shown(int i, bool decided) const
{
   if (i == hit || (decided && mine[i]))
      return 3;
   if (flag[i])
      return 2;
   return open[i] ? 1 : 0;
}
