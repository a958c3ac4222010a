// The press rule, on its own and on a scripted clock: the platform's events
// in, what a polling program would read out.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pressrule.h"

namespace {

constexpr PRESS_TIME MS = 1000;  // microseconds

// The scripted clock: the wall's time and the polling program's progress.
PRESS_TIME wall_now, progress_now;

void scripted_clock(PRESS_TIME *wall, PRESS_TIME *progress)
{
   *wall = wall_now;
   *progress = progress_now;
}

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

void start_rule()
{
   wall_now = progress_now = 1000 * MS;
   seen_x = seen_y = -1;
   seen_buttons = 0;
   seen_keys.clear();
   _press_start(key_handler, mouse_handler, scripted_clock, PRESS_SEEN_US);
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

// feed: runs a script of events and hand-overs, and returns what was seen
// after each hand-over. "k65+" and "k65-" a key, "b0+3,4" and "b0-3,4" a
// button at a place, "m3,4" a move, "R" a release of everything; "h" a
// hand-over now, "r5" one after the program has run 5 ms, "s30" one after
// it was held off the processor for 30 ms (the wall moves, its progress
// does not).
std::vector<std::string> feed(const std::string &script)
{
   std::vector<std::string> hands;
   std::istringstream words(script);
   std::string word;
   while (words >> word) {
      int number = 0, x = -1, y = -1;
      char sign = 0, comma = 0;
      std::istringstream rest(word.substr(1));
      switch (word[0]) {
      case 'h':
      case 'r':
      case 's':
         if (word[0] != 'h') {
            rest >> number;
            wall_now += number * MS;
            if (word[0] == 'r')
               progress_now += number * MS;
         }
         _press_hand();
         hands.push_back(seen());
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
   return hands;
}

class PressRule : public ::testing::Test {
protected:
   void SetUp() override { start_rule(); }
};

// When each change is handed over: a hand's input at once, a change that
// came too soon after the one before it once the program has had the
// time to read that one, measured in its own progress.
TEST_F(PressRule, EachChangeIsHandedOverOnceTheOneBeforeCouldBeSeen)
{
   struct Case {
      const char *what;
      const char *script;
      std::vector<std::string> seen;
   } cases[] = {
      {"a key tapped: down at once, up once the program has run its seen time", "k27+ k27- h r1 r1 r1",
       {"-1,-1/0/27", "-1,-1/0/27", "-1,-1/0/", "-1,-1/0/"}},
      {"a key held by a hand goes up at once", "k27+ h r80 k27- h",
       {"-1,-1/0/27", "-1,-1/0/27", "-1,-1/0/"}},
      {"a key tapped while the program is held off waits for it to run",
       "k27+ k27- h s150 r1 r1", {"-1,-1/0/27", "-1,-1/0/27", "-1,-1/0/27", "-1,-1/0/"}},
      {"a program asleep for long has its key let go", "k27+ k27- h s249 s1",
       {"-1,-1/0/27", "-1,-1/0/27", "-1,-1/0/"}},
      {"a key tapped twice is seen twice", "k27+ k27- k27+ k27- h r2 r2 r2",
       {"-1,-1/0/27", "-1,-1/0/", "-1,-1/0/27", "-1,-1/0/"}},
      {"keys keep their order: one waits behind the release before it", "k65+ k65- k66+ h r2",
       {"-1,-1/0/65", "-1,-1/0/66"}},
      {"a key waits for a button's press before it only until that is handed over",
       "m3,4 h b0+3,4 k65+ h r1 r1", {"3,4/0/", "3,4/0/", "3,4/0/", "3,4/1/65"}},
      {"a key after a tap: the tap ends first, so a key that ends a title takes no click along",
       "m3,4 h r5 b0+3,4 b0-3,4 k65+ h r1 r1",
       {"3,4/0/", "3,4/0/", "3,4/1/", "3,4/1/", "3,4/0/65"}},
      {"a tap after a key: the key's release first", "m3,4 h r5 k65+ k65- b0+3,4 b0-3,4 h r1 r1",
       {"3,4/0/", "3,4/0/", "3,4/0/65", "3,4/0/65", "3,4/1/"}},
      {"a key given before a button goes with it at once", "m3,4 h r5 k65+ b0+3,4 h",
       {"3,4/0/", "3,4/0/", "3,4/1/65"}},
      {"a tap where the pointer has rested", "m3,4 h r5 b0+3,4 b0-3,4 h r1 r1",
       {"3,4/0/", "3,4/0/", "3,4/1/", "3,4/1/", "3,4/0/"}},
      {"a press soon after a glide waits for the glide's last move to be seen",
       "m1,1 h r8 m2,2 h r1 b1+2,2 h r1 r60 b1-2,2 h",
       {"1,1/0/", "1,1/0/", "2,2/0/", "2,2/0/", "2,2/0/", "2,2/2/", "2,2/2/", "2,2/0/"}},
      {"a drift during a hold costs nothing", "m3,4 h r20 b1+3,4 h r30 m4,4 h r30 b1-4,4 h",
       {"3,4/0/", "3,4/0/", "3,4/2/", "3,4/2/", "4,4/2/", "4,4/2/", "4,4/0/"}},
      {"a tap elsewhere: the pointer goes there, then the press, then the release",
       "m0,0 h r5 b1+9,9 b1-9,9 h r1 r1 r1 r1", {"0,0/0/", "0,0/0/", "9,9/0/", "9,9/0/", "9,9/2/",
                                                 "9,9/2/", "9,9/0/"}},
      {"a tap and at once a move: let go where it was let go",
       "m0,0 h r5 b0+3,4 b0-3,4 m15,15 h r2 r2 r2",
       {"0,0/0/", "0,0/0/", "3,4/0/", "3,4/1/", "3,4/0/", "15,15/0/"}},
      {"two taps on two cells: both, each at its place",
       "m0,0 h r5 b0+3,4 b0-3,4 b1+25,4 b1-25,4 h r2 r2 r2 r2 r2",
       {"0,0/0/", "0,0/0/", "3,4/0/", "3,4/1/", "3,4/0/", "25,4/0/", "25,4/2/", "25,4/0/"}},
      {"a drag: the pointer follows a held button once its press has been seen",
       "m0,0 h r5 b0+0,0 h m5,5 h r2 b0-5,5 h r2",
       {"0,0/0/", "0,0/0/", "0,0/1/", "0,0/1/", "5,5/1/", "5,5/1/", "5,5/0/"}},
      {"a button without a place changes where the last move put the pointer",
       "m6,6 b2+-1,-1 h r2", {"6,6/0/", "6,6/4/"}},
      {"two buttons may change together", "m1,1 h r5 b0+1,1 b1+1,1 h",
       {"1,1/0/", "1,1/0/", "1,1/3/"}},
      {"a focus loss lets go of everything once each press has been seen",
       "m1,1 h r5 b0+1,1 k65+ R h r1 r1", {"1,1/0/", "1,1/0/", "1,1/1/65", "1,1/1/65", "1,1/0/"}},
      {"a focus loss then a press: the release is seen first", "k65+ R k65+ h r2 r2",
       {"-1,-1/0/65", "-1,-1/0/", "-1,-1/0/65"}},
      {"a release of a button never seen down holds nothing up", "m2,2 h b0-2,2 k65+ h",
       {"2,2/0/", "2,2/0/65"}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      start_rule();
      EXPECT_EQ(feed(c.script), c.seen) << c.script;
   }
}

// The rule says when it next has something to hand over, so that a driver
// need not wait for its tick.
TEST_F(PressRule, TellsWhenToHandOverAgain)
{
   EXPECT_EQ(_press_hand(), -1) << "nothing waits";
   _press_key(27, 1, 0);
   _press_key(27, 0, 0);
   EXPECT_EQ(_press_hand(), PRESS_SEEN_US) << "the release waits for the press to be seen";
   progress_now += 500;
   wall_now += 500;
   EXPECT_EQ(_press_hand(), PRESS_SEEN_US - 500);
   wall_now += PRESS_ASLEEP_US - 600;
   EXPECT_EQ(_press_hand(), 100) << "a program that does not run: the wall's limit is nearer";
   wall_now += 100;
   EXPECT_EQ(_press_hand(), -1);
   EXPECT_EQ(seen_keys.count(27), 0u);
}

// A change that does not fit is refused, never dropped: offered again
// once the line has moved, it is handed over.
TEST_F(PressRule, AFullLineRefusesAndTakesTheChangeOnceItMoves)
{
   for (int key = 0; key < PRESS_QUEUE; key++)
      ASSERT_TRUE(_press_key(key, 1, 0)) << key;
   EXPECT_FALSE(_press_key(0, 0, 0));
   EXPECT_FALSE(_press_release_all()) << "a release of everything needs room in both lines";
   EXPECT_TRUE(_press_button(0, 1, 1, 1)) << "the buttons' line is a line of its own";
   _press_hand();
   EXPECT_EQ(seen_keys.size(), size_t(PRESS_QUEUE));
   ASSERT_TRUE(_press_key(0, 0, 0));
   feed("r1");
   EXPECT_EQ(seen_keys.count(0), 1u) << "let go before its press could be seen";
   feed("r1");
   EXPECT_EQ(seen_keys.count(0), 0u) << "the release offered again was lost";
}

// A whole hand's worth of input through the rule, read by a program that
// polls as the game's play loop does: the place, then the buttons, once a
// pass. The driver hands over as events come, at its 10 ms tick and when
// the rule asks; the program may be held off the processor right after it
// has read the place, just as a button changes, or stopped with the
// driver's thread too.
constexpr int CELL = 20;          // pixels
constexpr int BOARD_CELLS = 20;   // across and down
constexpr int PASS_US = 3;        // a pass that draws nothing
constexpr int DRAW_US = 140;      // a pass that draws the board
constexpr int TICK_US = 10000;    // the driver's tick

struct Event {
   PRESS_TIME at;                 // microseconds
   char kind;                     // 'm' move, '+' press, '-' release
   int x, y, button;
};

// A hand's pattern: how it reaches each cell and how it clicks there.
struct Hand {
   const char *name;
   int rest_ms;                   // after the glide, before the press
   int hold_ms;                   // 0: a tap, press and release together
   bool drift;                    // a pixel's drift halfway through the hold
   int gap_ms;                    // from a release to the next glide
};

constexpr Hand HANDS[] = {
   {"rested 100 ms, held 80", 100, 80, false, 100},
   {"rested 100 ms, held 80, drifting", 100, 80, true, 100},
   {"rested 20 ms, held 60", 20, 60, false, 100},
   {"rested 20 ms, held 60, drifting", 20, 60, true, 100},
   {"5 clicks a second, drifting", 20, 60, true, 30},
   {"10 clicks a second, drifting", 2, 40, true, 0},
   {"15 clicks a second, drifting", 1, 30, true, 0},
   {"taps", 20, 0, false, 30},
};

constexpr int GLIDE_MOVES = 10;   // a move every 8 ms for 80 ms
constexpr int GLIDE_STEP_MS = 8;

// hand_events: clicks on cells across the board, each glided to from the
// last; the glide of the quickest series is cut short to keep its pace.
std::vector<Event> hand_events(const Hand &hand, int clicks, std::mt19937 &random)
{
   std::vector<Event> events;
   PRESS_TIME t = 50 * MS;
   int x = 5, y = 5;
   int moves = hand.gap_ms == 0 ? (hand.hold_ms < 40 ? 3 : 5) : GLIDE_MOVES;
   std::uniform_int_distribution<int> cell(0, BOARD_CELLS - 1), edge(0, 1), phase(0, 999);
   for (int i = 0; i < clicks; i++) {
      // the cell's edge pixel, where a place read a move too early or a
      // pixel's drift lands in another cell
      int tx = cell(random) * CELL + (edge(random) ? CELL - 1 : 0);
      int ty = cell(random) * CELL + CELL / 2;
      int button = i % 3 == 0 ? 0 : 1;
      for (int m = 1; m <= moves; m++) {
         t += GLIDE_STEP_MS * MS;
         events.push_back({t, 'm', x + (tx - x) * m / moves, y + (ty - y) * m / moves, 0});
      }
      x = tx;
      y = ty;
      t += hand.rest_ms * MS + phase(random);
      events.push_back({t, '+', x, y, button});
      if (hand.drift) {
         t += hand.hold_ms * MS / 2;
         // now and then off the cell, which takes the click back
         int inward = tx % CELL == 0 ? 1 : -1;
         x += i % 5 == 4 ? -inward : inward;
         events.push_back({t, 'm', x, y, 0});
         t += hand.hold_ms * MS / 2;
      }
      else
         t += hand.hold_ms * MS;
      events.push_back({t, '-', x, y, button});
      t += hand.gap_ms * MS;
   }
   return events;
}

struct Click {
   int cell, buttons;
   PRESS_TIME released_at, seen_at;
   bool operator==(const Click &o) const { return cell == o.cell && buttons == o.buttons; }
};

// The game's click recogniser: a press and the release of every button
// over one cell; the buttons seen as the press began decide.
struct Recogniser {
   int pressed_cell = -1, pressed_buttons = 0;
   template <typename Clicked> void pass(int x, int y, int buttons, Clicked clicked)
   {
      int cell = (y / CELL) * BOARD_CELLS + x / CELL;
      if (buttons != 0) {
         if (pressed_cell < 0) {
            pressed_cell = cell;
            pressed_buttons = buttons;
         }
      } else {
         if (pressed_cell == cell && x >= 0)
            clicked(cell, pressed_buttons);
         pressed_cell = -1;
      }
   }
};

// What the hand meant: the events themselves, read as they happened.
std::vector<Click> meant(const std::vector<Event> &events)
{
   std::vector<Click> clicks;
   Recogniser recogniser;
   int buttons = 0;
   for (const Event &e : events) {
      if (e.kind != 'm') {
         buttons ^= 1 << e.button;
         recogniser.pass(e.x, e.y, buttons, [&](int cell, int b) {
            clicks.push_back({cell, b, e.at, e.at});
         });
      }
   }
   return clicks;
}

enum Hold { NONE, PROGRAM_AT_EACH_BUTTON, WHOLE_PROCESS_AT_EACH_BUTTON };

// play: runs the events through the rule and a polling program, a
// microsecond at a time, and returns the clicks the program saw.
std::vector<Click> play(const std::vector<Event> &events, Hold hold, int hold_ms)
{
   start_rule();
   std::vector<Click> clicks;
   Recogniser recogniser;
   PRESS_TIME release_at = 0;      // the last release the hand gave
   size_t next = 0;                // the next event to feed
   PRESS_TIME next_hand = -1, next_tick = TICK_US / 3;
   PRESS_TIME held_until = 0;      // the program is off the processor until then
   bool stopped = false;           // and the driver's thread with it
   int place_x = -1, place_y = -1; // what the pass read first
   int step = 0;                   // 0: read the place, 1: the buttons, then the pass runs on
   int pass_left = 0;
   PRESS_TIME end = events.back().at + 400 * MS;
   for (PRESS_TIME t = 0; t < end; t++) {
      wall_now = t;
      bool button_now = next < events.size() && events[next].at == t && events[next].kind != 'm';
      if (hold != NONE && button_now && held_until <= t) {
         // the worst moment: the place read just before the change
         place_x = seen_x;
         place_y = seen_y;
         step = 1;
         held_until = t + hold_ms * MS;
         stopped = hold == WHOLE_PROCESS_AT_EACH_BUTTON;
      }
      if (held_until <= t)
         stopped = false;
      // the driver's thread
      if (!stopped) {
         bool fed = false;
         while (next < events.size() && events[next].at <= t) {
            const Event &e = events[next++];
            if (e.kind == 'm')
               _press_move(e.x, e.y);
            else
               EXPECT_TRUE(_press_button(e.button, e.kind == '+', e.x, e.y));
            if (e.kind == '-')
               release_at = e.at;
            fed = true;
         }
         if (fed || t >= next_tick || (next_hand >= 0 && t >= next_hand)) {
            PRESS_TIME wait = _press_hand();
            next_hand = wait < 0 ? -1 : t + wait;
            if (t >= next_tick)
               next_tick += TICK_US;
         }
      }
      // the program's thread
      if (held_until > t)
         continue;
      progress_now++;
      if (step == 0) {
         place_x = seen_x;
         place_y = seen_y;
         step = 1;
      } else if (step == 1) {
         pass_left = PASS_US;
         recogniser.pass(place_x, place_y, seen_buttons, [&](int cell, int b) {
            clicks.push_back({cell, b, release_at, t});
            pass_left = DRAW_US;
         });
         step = 2;
      } else if (--pass_left <= 0)
         step = 0;
   }
   return clicks;
}

struct Percentiles {
   PRESS_TIME median, worst;
};

Percentiles waits(const std::vector<Click> &clicks)
{
   std::vector<PRESS_TIME> waits;
   for (const Click &c : clicks)
      waits.push_back(c.seen_at - c.released_at);
   std::sort(waits.begin(), waits.end());
   return {waits[waits.size() / 2], waits.back()};
}

TEST(PressRuleWithAHand, EveryClickIsSeenAtItsCellAndNoHandWaits)
{
   std::mt19937 random(26);
   for (const Hand &hand : HANDS) {
      SCOPED_TRACE(hand.name);
      std::vector<Event> events = hand_events(hand, 30, random);
      std::vector<Click> expected = meant(events);
      ASSERT_GE(expected.size(), 20u) << "most clicks should count";
      std::vector<Click> clicks = play(events, NONE, 0);
      EXPECT_EQ(clicks, expected);
      if (clicks.size() != expected.size())
         continue;
      // a hand's changes come far enough apart that none waits; a tap's
      // release waits for its press to be read
      Percentiles w = waits(clicks);
      PRESS_TIME allowed = hand.hold_ms == 0 ? PRESS_SEEN_US + DRAW_US + 20 : DRAW_US + 20;
      EXPECT_LE(w.worst, allowed) << "median " << w.median;
      EXPECT_LE(clicks.back().seen_at - clicks.back().released_at,
                clicks.front().seen_at - clicks.front().released_at + PASS_US * 2)
         << "a series' last click later than its first";
   }
}

TEST(PressRuleWithAHand, AStarvedProgramPairsEveryClickWithItsCell)
{
   struct Case {
      Hold hold;
      int ms;
   } cases[] = {
      {PROGRAM_AT_EACH_BUTTON, 15}, {PROGRAM_AT_EACH_BUTTON, 30}, {PROGRAM_AT_EACH_BUTTON, 80},
      {PROGRAM_AT_EACH_BUTTON, 150}, {WHOLE_PROCESS_AT_EACH_BUTTON, 15},
      {WHOLE_PROCESS_AT_EACH_BUTTON, 80}, {WHOLE_PROCESS_AT_EACH_BUTTON, 150},
   };
   std::mt19937 random(37);
   for (const Case &c : cases) {
      for (const Hand &hand : HANDS) {
         SCOPED_TRACE(std::string(hand.name) + (c.hold == PROGRAM_AT_EACH_BUTTON ?
                      ", the program held " : ", the whole process stopped ") +
                      std::to_string(c.ms) + " ms");
         std::vector<Event> events = hand_events(hand, 12, random);
         EXPECT_EQ(play(events, c.hold, c.ms), meant(events));
      }
   }
}

}  // namespace
