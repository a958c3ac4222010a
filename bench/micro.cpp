// micro.cpp: the game's hot paths on memory bitmaps, each beside the floor
// that the library itself sets for the same picture or copy.

#include <cstdlib>

#include <allegro.h>
#include <benchmark/benchmark.h>

#include "board.h"
#include "draw.h"
#include "headless.h"

namespace {

// lay_corner_board: the fewest mines, packed into the top-left corner, so
// that one blank region covers nearly the whole board: the largest reveal.
void lay_corner_board()
{
   for (int i = 0; i < CELL_COUNT; i++)
      mines[i] = i % BOARD_SIZE < 5 && i / BOARD_SIZE < 4;
   mine_count = 20;
   clear_bitmap(state_map);
   clear_bitmap(fill_map);
   revealed_count = 0;
   for (int y = 0; y < BOARD_SIZE; y++)
      for (int x = 0; x < BOARD_SIZE; x++)
         if (count_mines_around(x, y))
            putpixel(fill_map, x, y, FILL_WALL);
}

// A board in mid-game: seed 7's layout with its first blank region open.
void lay_mid_game(int depth)
{
   use_depth(depth);
   srand(7);
   new_board();
   for (int i = 0; i < CELL_COUNT; i++)
      if (!mines[i] && count_mines_around(i % BOARD_SIZE, i / BOARD_SIZE) == 0) {
         reveal_cell(i % BOARD_SIZE, i / BOARD_SIZE);
         break;
      }
   game_over = 0;
}

void BM_new_board(benchmark::State &state)
{
   use_depth(16);
   srand(1);
   for (auto _ : state)
      new_board();
}
BENCHMARK(BM_new_board);

void BM_reveal_largest_region(benchmark::State &state)
{
   use_depth(16);
   for (auto _ : state) {
      state.PauseTiming();
      lay_corner_board();
      state.ResumeTiming();
      reveal_cell(19, 19);
   }
   state.counters["opened"] = revealed_count;
}
BENCHMARK(BM_reveal_largest_region);

void BM_reveal_single_cell(benchmark::State &state)
{
   use_depth(16);
   lay_corner_board();
   for (auto _ : state)
      reveal_cell(5, 4);  // numbered: opens alone, then the recount
}
BENCHMARK(BM_reveal_single_cell);

void BM_draw_board(benchmark::State &state)
{
   lay_mid_game(state.range(0));
   for (auto _ : state)
      draw_board();
}
BENCHMARK(BM_draw_board)->Arg(16)->Arg(24)->Arg(32);

// The library's own cost for the picture: the same fills and outlines with
// their colours made once.
void BM_floor_fills_and_outlines(benchmark::State &state)
{
   use_depth(state.range(0));
   int fill = makecol(128, 128, 128), border = makecol(64, 64, 64);
   for (auto _ : state)
      for (int y = 0; y < 400; y += 20)
         for (int x = 0; x < 400; x += 20) {
            rectfill(buffer, x, y, x + 20, y + 20, fill);
            rect(buffer, x, y, x + 19, y + 19, border);
         }
}
BENCHMARK(BM_floor_fills_and_outlines)->Arg(16)->Arg(24)->Arg(32);

// The physical floor: every pixel of the buffer written once.
void BM_floor_clear(benchmark::State &state)
{
   use_depth(state.range(0));
   for (auto _ : state)
      clear_to_color(buffer, 1);
}
BENCHMARK(BM_floor_clear)->Arg(16)->Arg(24)->Arg(32);

void BM_present(benchmark::State &state)
{
   use_depth(state.range(0));
   for (auto _ : state)
      present();
}
BENCHMARK(BM_present)->Arg(16)->Arg(24)->Arg(32);

void BM_floor_blit(benchmark::State &state)
{
   use_depth(state.range(0));
   for (auto _ : state)
      blit(buffer, screen, 0, 0, 0, 0, 400, 400);
}
BENCHMARK(BM_floor_blit)->Arg(16)->Arg(24)->Arg(32);

// The end screen with a key already waiting: the wipe, the texts and one
// more copy.
void BM_end_screen_wipe(benchmark::State &state)
{
   lay_mid_game(state.range(0));
   game_over = 1;
   for (auto _ : state) {
      state.PauseTiming();
      draw_board();
      simulate_keypress(KEY_SPACE << 8);
      state.ResumeTiming();
      end_screen();
   }
}
BENCHMARK(BM_end_screen_wipe)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_floor_wipe(benchmark::State &state)
{
   use_depth(state.range(0));
   for (auto _ : state)
      for (int i = 0; i < 400; i += 2) {
         line(buffer, i, 0, i, 400, 0);
         line(buffer, 0, i, 400, i, 0);
         blit(buffer, screen, 0, 0, 0, 0, 400, 400);
      }
}
BENCHMARK(BM_floor_wipe)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
   if (!start_headless())
      return 1;
   benchmark::Initialize(&argc, argv);
   benchmark::RunSpecifiedBenchmarks();
   return 0;
}
