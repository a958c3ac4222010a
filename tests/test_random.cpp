// Thousands of whole games through the real play loop, pass by pass, with
// random pointer moves, buttons, drags and releases, each pass checked
// against the rules model. A failure names the seed and the pass; set
// QUARRYFUSE_RANDOM_SEED to replay that one game.

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "board.h"
#include "draw.h"
#include "model.h"
#include "reference.h"
#include "shell.h"
#include "support.h"

namespace {

struct Game {
   Model model;
   int pending = -1;        // the model's own record of a press
   int pending_buttons = 0;
   bool count_current = true;  // no flag on an open cell since the last reveal
   std::array<bool, CELL_COUNT> touched{};  // opened or flagged once
};

bool decided(const Model &m) { return m.lost() || m.won(); }

// model_pass: what one pass does, by the rules: a click is a press and the
// release of every button over one cell; the first buttons seen decide.
void model_pass(Game &g, int cell, int buttons)
{
   if (buttons) {
      if (g.pending < 0) {
         g.pending = cell;
         g.pending_buttons = buttons;
      }
      return;
   }
   if (g.pending == cell) {
      int x = cell % BOARD_SIZE, y = cell / BOARD_SIZE;
      if (g.pending_buttons & 1) {
         g.count_current |= !g.model.mine[cell];  // a reveal counts anew
         g.model.left(x, y);
      } else {
         g.count_current &= !g.model.open[cell];
         g.model.other(x, y);
      }
   }
   g.pending = -1;
}

// check_pass: the board state and, where the pass drew, a sample of the
// picture agree with the model.
std::string check_pass(Game &g, bool drew, std::mt19937 &rng)
{
   const Model &m = g.model;
   int open_fills = 0;
   for (int i = 0; i < CELL_COUNT; i++) {
      int x = i % BOARD_SIZE, y = i / BOARD_SIZE;
      int state = getpixel(state_map, x, y), fill = getpixel(fill_map, x, y);
      int want_state = m.shown(i, false), want_fill = FILL_OPEN;
      if (want_state == STATE_FLAGGED || (i == m.hit && m.flag[i]))
         want_fill = FILL_FLAG;
      else if (want_state != STATE_OPEN)
         want_fill = m.count(x, y) ? FILL_WALL : FILL_BLANK;
      open_fills += fill == FILL_OPEN;
      if (state != want_state || fill != want_fill)
         return "cell " + std::to_string(x) + "," + std::to_string(y) + " holds " +
                std::to_string(state) + "/" + std::to_string(fill) + ", not " +
                std::to_string(want_state) + "/" + std::to_string(want_fill);
      if (mines[i] && fill == FILL_OPEN)
         return "a mine holds FILL_OPEN";
      if (g.touched[i] && state == STATE_COVERED)
         return "a cell went back to covered";
      g.touched[i] = g.touched[i] || state != STATE_COVERED;
   }
   if (g.count_current && revealed_count != open_fills)
      return "revealed_count " + std::to_string(revealed_count) + " with " +
             std::to_string(open_fills) + " cells open";
   if (game_over != decided(m))
      return "game_over is " + std::to_string(game_over);
   if (!drew)
      return "";
   for (int k = 0; k < 6; k++) {
      int i = rng() % CELL_COUNT;
      int shown = m.shown(i, decided(m));
      int px = i % BOARD_SIZE * CELL_PIXELS, py = i / BOARD_SIZE * CELL_PIXELS;
      if (getpixel(buffer, px + 2, py + 2) != packed(FILL_COLOURS[shown]) ||
          getpixel(buffer, px, py) != packed(border_colour(shown, 32)))
         return "cell " + std::to_string(i) + " is drawn wrong";
      bool digit = false;
      for (int y = 10; y <= 17; y++)
         for (int x = 6; x <= 13; x++)
            digit |= getpixel(buffer, px + x, py + y) == packed(DIGIT_COLOUR);
      if (digit != (shown == STATE_OPEN && m.count(i % BOARD_SIZE, i / BOARD_SIZE) > 0))
         return "cell " + std::to_string(i) + " has its digit wrong";
   }
   return "";
}

// lay: a board of the seed's own kind, or one with exactly this many mines.
void lay(std::mt19937 &rng, int mine_total)
{
   if (mine_total == 0) {
      srand(rng());
      new_board();
      return;
   }
   char rows[BOARD_SIZE][BOARD_SIZE + 1];
   for (auto &row : rows) {
      std::fill(row, row + BOARD_SIZE, '.');
      row[BOARD_SIZE] = '\0';
   }
   for (int laid = 0; laid < mine_total;) {
      int i = rng() % CELL_COUNT;
      if (rows[i / BOARD_SIZE][i % BOARD_SIZE] == '.') {
         rows[i / BOARD_SIZE][i % BOARD_SIZE] = '*';
         laid++;
      }
   }
   const char *picture[BOARD_SIZE];
   for (int y = 0; y < BOARD_SIZE; y++)
      picture[y] = rows[y];
   load_board(picture);
}

struct Outcome {
   std::string failure;  // empty when every pass agreed
   int passes = 0;
   bool won = false;
};

// play_game: one game of random input, until it is decided and the next
// pass has seen that, or a pass disagrees with the model.
Outcome play_game(unsigned seed, int mine_total)
{
   std::mt19937 rng(seed);
   lay(rng, mine_total);
   Game g;
   for (int i = 0; i < CELL_COUNT; i++)
      g.model.mine[i] = mines[i];
   pressed_cell = NO_PRESS;
   start_play();
   Outcome out;
   // A player who mostly knows where the mines are, and what is still shut,
   // gets to the end of a board.
   auto pick_cell = [&](bool careful) {
      for (int tries = 0;; tries++) {
         int i = rng() % CELL_COUNT;
         if (!careful || (!g.model.mine[i] && (!g.model.open[i] || tries > 2000)))
            return i;
      }
   };
   int cell = pick_cell(true), buttons = 0;
   while (out.passes < 20000) {
      // The next pass: keep or change the buttons, keep or move the pointer.
      int r = rng() % 100;
      if (buttons == 0 && r < 50) {
         buttons = rng() % 100 < 60 ? 1 : 1 + rng() % 7;  // left, or any mix
         cell = pick_cell(rng() % 100 < 97 || !(buttons & 1));
      } else if (buttons && r < 55) {
         buttons = 0;  // release: over the pressed cell, mostly
         if (rng() % 100 < 10)
            cell = pick_cell(false);
      } else if (buttons && r < 65) {
         buttons |= 1 << (rng() % 3);  // more buttons join the press
      } else if (r < 75) {
         cell = pick_cell(false);  // a drag, or a move with nothing down
      }
      int px = cell % BOARD_SIZE * CELL_PIXELS + rng() % CELL_PIXELS;
      int py = cell / BOARD_SIZE * CELL_PIXELS + rng() % CELL_PIXELS;
      mouse_x = px;
      mouse_y = py;
      mouse_b = buttons;
      bool was_decided = decided(g.model);
      const int sentinel = makecol(1, 2, 3);  // no colour of a board frame
      putpixel(screen, 0, 0, sentinel);
      pass_result result = play_pass();
      out.passes++;
      if (result != (was_decided ? DECIDED : PLAYING)) {
         out.failure = "the pass returned " + std::to_string(result);
         return out;
      }
      if (was_decided) {
         out.won = g.model.won();
         return out;
      }
      model_pass(g, cell, buttons);
      bool drew = getpixel(screen, 0, 0) != sentinel;
      out.failure = check_pass(g, drew, rng);
      if (!out.failure.empty())
         return out;
   }
   out.failure = "the game never ended";
   return out;
}

// Four shards of games, so that both cores of a machine can play them.
class RandomGames : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Shards, RandomGames, ::testing::Range(0, 4));

// QUARRYFUSE_RANDOM_GAMES sets the games of a shard, for slower builds.
TEST_P(RandomGames, AgreeWithTheModelOnEveryPass)
{
   use_depth(32);
   key[KEY_ESC] = 0;
   unsigned games = 750;
   if (const char *n = getenv("QUARRYFUSE_RANDOM_GAMES"))
      games = strtoul(n, nullptr, 10);
   unsigned first = 1 + GetParam() * 100000;
   if (const char *one = getenv("QUARRYFUSE_RANDOM_SEED"))
      first = strtoul(one, nullptr, 10), games = 1;
   auto started = std::chrono::steady_clock::now();
   long passes = 0;
   int won = 0;
   for (unsigned seed = first; seed < first + games; seed++) {
      // Every tenth game has the fewest mines a board can have, and the next
      // the most.
      int mine_total = seed % 10 == 0 ? 20 : seed % 10 == 1 ? 69 : 0;
      Outcome out = play_game(seed, mine_total);
      passes += out.passes;
      won += out.won;
      ASSERT_EQ(out.failure, "") << "seed " << seed << ", pass " << out.passes
                                 << " (QUARRYFUSE_RANDOM_SEED=" << seed << " replays it)";
   }
   double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
   printf("%u games (%d won), %ld passes checked, %.1f s\n", games, won, passes, seconds);
   mouse_b = 0;
}

}  // namespace
