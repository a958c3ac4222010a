// The press rule, on its own: the platform's events in, what a polling
// program would read after each tick out.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pressrule.h"

namespace {

// What the program would read: the pointer's place, the buttons, the keys down.
int seen_x, seen_y, seen_buttons;
std::set<int> seen_keys;

void key_handler(int key, int down, int)
{
   if (down)
      seen_keys.insert(key);
   else
      seen_keys.erase(key);
}

void mouse_handler(int x, int y, int buttons)
{
   seen_x = x;
   seen_y = y;
   seen_buttons = buttons;
}

// seen: "x,y/buttons/keys", e.g. "3,4/1/65 66".
std::string seen()
{
   std::ostringstream out;
   out << seen_x << ',' << seen_y << '/' << seen_buttons << '/';
   const char *gap = "";
   for (int key : seen_keys) {
      out << gap << key;
      gap = " ";
   }
   return out.str();
}

class PressRule : public ::testing::Test {
protected:
   void SetUp() override
   {
      seen_x = seen_y = -1;
      seen_buttons = 0;
      seen_keys.clear();
      _press_start(key_handler, mouse_handler);
   }
};

// feed: runs a script of events and ticks, and returns what was seen after
// each tick. "k65+" and "k65-" a key, "b0+3,4" and "b0-3,4" a button at a
// place, "m3,4" a move, "R" a release of everything, "|" a tick and "|7"
// seven of them, "h" a hand-over between ticks (what is seen after it counts
// as one more entry).
std::vector<std::string> feed(const std::string &script)
{
   std::vector<std::string> ticks;
   std::istringstream words(script);
   std::string word;
   while (words >> word) {
      int number = 0, x = -1, y = -1;
      char sign = 0, comma = 0;
      std::istringstream rest(word.substr(1));
      switch (word[0]) {
      case '|':
         number = word.size() > 1 ? std::stoi(word.substr(1)) : 1;
         for (int i = 0; i < number; i++) {
            _press_tick();
            ticks.push_back(seen());
         }
         break;
      case 'h':
         _press_hand();
         ticks.push_back(seen());
         break;
      case 'k':
         rest >> number >> sign;
         EXPECT_TRUE(_press_key(number, sign == '+', 0)) << word;
         break;
      case 'b':
         rest >> number >> sign >> x >> comma >> y;
         EXPECT_TRUE(_press_button(number, sign == '+', x, y)) << word;
         break;
      case 'm':
         rest >> x >> comma >> y;
         _press_move(x, y);
         break;
      case 'R':
         EXPECT_TRUE(_press_release_all());
         break;
      default:
         ADD_FAILURE() << "no such event: " << word;
      }
   }
   return ticks;
}

// ticks: what is seen after each of several ticks, "3x0,0/1/" for three
// ticks of "0,0/1/".
std::vector<std::string> ticks(std::initializer_list<std::string> runs)
{
   std::vector<std::string> all;
   for (const std::string &run : runs) {
      size_t times = run.find('x');
      int count = times == std::string::npos ? 1 : std::stoi(run.substr(0, times));
      std::string state = times == std::string::npos ? run : run.substr(times + 1);
      all.insert(all.end(), count, state);
   }
   return all;
}

TEST_F(PressRule, EveryPressIsSeenWhereItHappenedTickByTick)
{
   struct Case {
      const char *what;
      const char *script;
      std::vector<std::string> seen;
   } cases[] = {
      {"a key pressed and released together is down for the hold", "k27+ k27- |7",
       ticks({"5x-1,-1/0/27", "2x-1,-1/0/"})},
      {"a key held past the hold goes up at the next tick", "k27+ |7 k27- |",
       ticks({"7x-1,-1/0/27", "-1,-1/0/"})},
      {"a key pressed twice quickly is seen twice", "k27+ k27- k27+ k27- |12",
       ticks({"5x-1,-1/0/27", "-1,-1/0/", "5x-1,-1/0/27", "-1,-1/0/"})},
      {"keys keep their order: one waits behind the release before it", "k65+ k65- k66+ |7",
       ticks({"5x-1,-1/0/65", "2x-1,-1/0/66"})},
      {"a move is handed over at the next tick", "m3,4 | m7,8 |", ticks({"3,4/0/", "7,8/0/"})},
      {"a quick click where the pointer has rested", "m3,4 |5 b0+3,4 b0-3,4 |7",
       ticks({"5x3,4/0/", "5x3,4/1/", "2x3,4/0/"})},
      {"a quick click where the pointer has just come: it rests there first",
       "m3,4 | b0+3,4 b0-3,4 |11", ticks({"5x3,4/0/", "5x3,4/1/", "2x3,4/0/"})},
      {"a quick click elsewhere: the pointer goes there and rests first",
       "m0,0 | b1+9,9 b1-9,9 |12", ticks({"0,0/0/", "5x9,9/0/", "5x9,9/2/", "2x9,9/0/"})},
      {"a click and at once a move: released where it was released",
       "m0,0 | b0+3,4 b0-3,4 m15,15 |16",
       ticks({"0,0/0/", "5x3,4/0/", "5x3,4/1/", "5x3,4/0/", "15,15/0/"})},
      {"two quick clicks on two cells: both, each at its place",
       "m0,0 | b0+3,4 b0-3,4 b1+25,4 b1-25,4 |26",
       ticks({"0,0/0/", "5x3,4/0/", "5x3,4/1/", "5x3,4/0/", "5x25,4/0/", "5x25,4/2/",
              "25,4/0/"})},
      {"a drag: the pointer follows a held button once its press has been seen, and rests "
       "before the release",
       "m0,0 |5 b0+0,0 | m5,5 |6 b0-5,5 |5",
       ticks({"5x0,0/0/", "5x0,0/1/", "5x5,5/1/", "2x5,5/0/"})},
      {"a button without a place changes where the last move put the pointer",
       "m6,6 b2+-1,-1 |6", ticks({"5x6,6/0/", "6,6/4/"})},
      {"two buttons may change in one tick", "m1,1 |5 b0+1,1 b1+1,1 |",
       ticks({"5x1,1/0/", "1,1/3/"})},
      {"a focus loss lets go of everything once each press has been seen",
       "m1,1 |5 b0+1,1 k65+ R |7", ticks({"5x1,1/0/", "5x1,1/1/65", "2x1,1/0/"})},
      {"a focus loss then a press: the release is seen first", "k65+ R k65+ |8",
       ticks({"5x-1,-1/0/65", "-1,-1/0/", "2x-1,-1/0/65"})},
      {"a release of a button never seen down holds nothing up", "m2,2 | b0-2,2 k65+ |",
       ticks({"2,2/0/", "2,2/0/65"})},
      {"a press between ticks is seen at once, and held for whole ticks after",
       "k65+ h k65- h h h |5", ticks({"4x-1,-1/0/65", "4x-1,-1/0/65", "-1,-1/0/"})},
      {"a button between ticks changes at once where the pointer has rested",
       "m3,4 |6 b0+3,4 h b0-3,4 h |5", ticks({"6x3,4/0/", "2x3,4/1/", "4x3,4/1/", "3,4/0/"})},
      {"between ticks a button waits for a pointer still moving to its place",
       "m3,4 | b0+3,4 h |5", ticks({"3,4/0/", "3,4/0/", "4x3,4/0/", "3,4/1/"})},
      {"between ticks a key changes at most once in the tick",
       "k65+ | k65- k65+ h |4 h |", ticks({"-1,-1/0/65", "-1,-1/0/65", "4x-1,-1/0/65",
                                           "-1,-1/0/65", "-1,-1/0/", })},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      SetUp();
      EXPECT_EQ(feed(c.script), c.seen) << c.script;
   }
}

// A change that does not fit is refused, never dropped: offered again
// once the line has moved, it is handed over.
TEST_F(PressRule, AFullLineRefusesAndTakesTheChangeOnceItMoves)
{
   for (int key = 0; key < PRESS_QUEUE; key++)
      ASSERT_TRUE(_press_key(key, 1, 0)) << key;
   EXPECT_FALSE(_press_key(0, 0, 0));
   EXPECT_FALSE(_press_button(0, 1, 1, 1));
   EXPECT_FALSE(_press_release_all());
   _press_tick();
   EXPECT_EQ(seen_keys.size(), size_t(PRESS_QUEUE));
   ASSERT_TRUE(_press_key(0, 0, 0));
   feed("|4");
   EXPECT_EQ(seen_keys.count(0), 1u) << "let go before its press was seen long enough";
   feed("|");
   EXPECT_EQ(seen_keys.count(0), 0u) << "the release offered again was lost";
}

}  // namespace
