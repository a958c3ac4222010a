// reference.h: what the screen should show, pixel by pixel, as the colours
// the game asks for, painted without the game's drawing code.
#ifndef QUARRYFUSE_TEST_REFERENCE_H
#define QUARRYFUSE_TEST_REFERENCE_H

#include <vector>

struct Rgb {
   int r, g, b;
   bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

constexpr int FRAME_SIDE = 400;
using Frame = std::vector<Rgb>;  // FRAME_SIDE rows of FRAME_SIDE pixels

// packed: the colour as a pixel of the colour depth in force.
int packed(Rgb c);

const Rgb FILL_COLOURS[] = {{128, 128, 128}, {64, 64, 64}, {0, 200, 0}, {200, 0, 0}};
const Rgb TEXT_COLOUR = {230, 230, 230};
const Rgb DIGIT_COLOUR = {255, 255, 255};
const Rgb BLACK = {0, 0, 0};

// border_colour: half the fill as a pixel of that depth holds it.
Rgb border_colour(int shown, int depth);

// board_frame: 400 cells, shown[i] the state code cell i shows and count[i]
// its mines around; digits 1 to 8 on open cells.
Frame board_frame(const int shown[400], const int count[400], int depth);

// The end screen's wipe: each step a black column and row, at 0, 2, 4...
constexpr int WIPE_STEPS = FRAME_SIDE / 2;
// wiped: pixel x, y of the frame once the wipe has drawn so many steps.
Rgb wiped(const Frame &frame, int steps, int x, int y);

// meshed: the frame with every even column and row black.
Frame meshed(const Frame &frame);

// with_text: text centred across the frame, y its top row, over what is
// there; fails the test if a glyph leaves the columns given.
Frame with_text(Frame frame, const char *text, int y, int left, int right);

// title_frame: the title picture with its two texts.
Frame title_frame();

#endif
