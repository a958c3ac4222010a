// The real game binary in a real X server, played with real input.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "board.h"
#include "support.h"
#include "xsession.h"

namespace {

const Rgb8 GROUND = {0, 64, 0};
const Rgb8 SMALL_DISC = {40, 40, 40};
const Rgb8 COVERED = {128, 128, 128};
const Rgb8 OPEN = {64, 64, 64};
const Rgb8 FLAGGED = {0, 200, 0};

constexpr int PARK_X = 395, PARK_Y = 395;  // pointer over the window, out of sight

TEST(Game, WithoutADisplayItSaysSoAndExitsWithOne)
{
   GameRun run({"DISPLAY"});
   EXPECT_EQ(run.wait_status(10000), 1);
   EXPECT_NE(run.error_output().find("DISPLAY"), std::string::npos) << run.error_output();
}

TEST(Game, WithNoModeAtAnyDepthItSaysSoAndExitsWithOne)
{
   XServer x;
   GameRun run({"DISPLAY=" + x.name, "ALLEGRO=" + config_dir("DGA2")});
   EXPECT_EQ(run.wait_status(10000), 1);
   std::string err = run.error_output();
   EXPECT_NE(err.find("no 400 x 400 display"), std::string::npos) << err;
   EXPECT_NE(err.find("DGA"), std::string::npos) << err;  // the library's reason
}

// safe_cells: cells without a mine on the first board of a run seeded so.
std::vector<bool> safe_cells(long seed)
{
   use_depth(16);
   srand(seed);
   new_board();
   std::vector<bool> safe(CELL_COUNT);
   for (int i = 0; i < CELL_COUNT; i++)
      safe[i] = !mines[i];
   return safe;
}

TEST(Game, TitleThenAClickThenEscape)
{
   // The clock is fixed at start; a slow start may still see the next second.
   std::vector<bool> safe = safe_cells(FIXED_TIME), safe_later = safe_cells(FIXED_TIME + 1);
   int cell = -1;
   for (int i = 0; i < CELL_COUNT && cell < 0; i++)
      if (safe[i] && safe_later[i] && i % BOARD_SIZE < 15 && i / BOARD_SIZE < 15)
         cell = i;
   ASSERT_GE(cell, 0);
   int cx = cell % BOARD_SIZE, cy = cell / BOARD_SIZE;

   XServer x;
   Display *d = x.display;
   GameRun run(game_env(x, "XWIN"));
   ASSERT_TRUE(wait_for([&] {
      return near(pixel_at(d, 5, 5), GROUND) && near(pixel_at(d, 190, 290), SMALL_DISC);
   }, 10000)) << run.error_output();
   move_pointer(d, PARK_X, PARK_Y);
   hold_button(d, 1);  // a click does not leave the title
   EXPECT_FALSE(wait_for([&] { return !near(pixel_at(d, 5, 5), GROUND); }, 300));

   hold_key(d, "space");
   ASSERT_TRUE(wait_for([&] { return near(pixel_at(d, 10, 10), COVERED); }));
   move_pointer(d, cx * 20 + 10, cy * 20 + 10);
   hold_button(d, 1);
   move_pointer(d, PARK_X, PARK_Y);
   EXPECT_TRUE(wait_for([&] { return near(pixel_at(d, cx * 20 + 2, cy * 20 + 17), OPEN); }))
      << "cell " << cx << "," << cy << " did not open";

   move_pointer(d, 310, 310);  // cell (15, 15): a right click flags it
   hold_button(d, 3);
   move_pointer(d, PARK_X, PARK_Y);
   EXPECT_TRUE(wait_for([&] { return near(pixel_at(d, 305, 305), FLAGGED, 12); }));

   hold_key(d, "Escape", 150);
   EXPECT_EQ(run.wait_status(5000), 0);
}

}  // namespace
