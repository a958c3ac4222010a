// model.h: the rules of a game, written afresh from how the game should
// play, to check the real one against. It shares no code with the board.
#ifndef QUARRYFUSE_TEST_MODEL_H
#define QUARRYFUSE_TEST_MODEL_H

#include <array>

struct Model {
   static constexpr int SIDE = 20;
   static constexpr int CELLS = SIDE * SIDE;

   std::array<bool, CELLS> mine{};
   std::array<bool, CELLS> open{};
   std::array<bool, CELLS> flag{};
   int hit = -1;  // the mine uncovered, if any

   int count(int x, int y) const;
   int mines() const;
   int opened() const;
   // left: a left click; a mine ends the game lost, anything else opens.
   void left(int x, int y);
   // other: a click without the left button, which flags whatever is there.
   void other(int x, int y);
   bool lost() const { return hit >= 0; }
   bool won() const { return !lost() && mines() + opened() == CELLS; }
   // shown: what cell i shows: 0 covered, 1 open, 2 flagged, 3 a mine.
   int shown(int i, bool decided) const;
};

#endif
