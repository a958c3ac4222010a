// frames.h: the pictures a game should show, laid and played by the rules
// model, and a window's pixels held against them; for the scenarios that
// play the real game, on Linux and under Wine.
#ifndef QUARRYFUSE_TEST_FRAMES_H
#define QUARRYFUSE_TEST_FRAMES_H

#include <functional>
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

// frame_mismatches: the pixels of a 16-bit grab that differ from the frame,
// those where skip holds left out; the first described in *first.
int frame_mismatches(const Grab &g, const Frame &want, std::string *first,
                     const std::function<bool(int, int)> &skip);

#endif
