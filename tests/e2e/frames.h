// frames.h: the pictures a game should show, laid and played by the rules
// model, and a window's pixels held against them; for the scenarios that
// play the real game, on Linux and under Wine.
#ifndef QUARRYFUSE_TEST_FRAMES_H
#define QUARRYFUSE_TEST_FRAMES_H

#include <string>
#include <vector>

#include "model.h"
#include "reference.h"
#include "xsession.h"

// fields: the colour as the 5, 6 and 5 bit fields of a 16-bit pixel.
Rgb8 fields(Rgb c);
bool same(Rgb8 a, Rgb8 b);

// boards_of_run: the models of the first games of a run seeded so, laid by
// the game's own board code with the C library's rand that the test is
// linked with.
std::vector<Model> boards_of_run(long seed, int games);

// frame_of: the 16-bit board frame that the model shows; decided, with
// every mine shown.
Frame frame_of(const Model &m, bool decided);

// end_frame: the end screen of the model's decided game.
Frame end_frame(const Model &m);

// Box: pixels left out of a comparison, left and top inclusive.
struct Box {
   int left, top, right, bottom;
   bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// wrong_pixel: a pixel of the window that is not what it should be.
std::string wrong_pixel(int x, int y, Rgb8 seen, Rgb8 want);

// differences: pixels of a 16-bit grab that differ from the frame outside
// the box; first, if given, describes the first of them.
int differences(const Grab &g, const Frame &want, Box skip, std::string *first = nullptr);

#endif
