// runs.h: the games of a run of the real game on a fixed clock, as the
// rules model plays them, the pictures they show, and the window's pixels
// held against those pictures.
#ifndef QUARRYFUSE_RUNS_H
#define QUARRYFUSE_RUNS_H

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model.h"
#include "reference.h"
#include "xsession.h"

using Boards = std::vector<Model>;  // the boards of a run's games, in order
using Flags = std::array<bool, Model::CELLS>;

// The clock starts at the given second and runs, so a start slowed down by
// a busy machine may seed the game with one of the next seconds instead.
constexpr int SEEDS = 3;

// boards_of_run: the models of the first games of a run seeded so, laid by
// the game's own board code.
Boards boards_of_run(long seed, int games);

// runs_from: the boards of a run for each second it may have been seeded in.
std::vector<Boards> runs_from(long seed);

// next_safe: a covered blank cell while one is left, then any safe cell
// still shut: the way a player clears a board in few clicks.
std::pair<int, int> next_safe(const Model &m);

// frame_of: the board the model shows, as a 16-bit game draws it.
Frame frame_of(const Model &m, bool decided);

// safe_in_all: no mine at cell i on any board the game may have laid.
bool safe_in_all(const std::vector<Boards> &runs, int i);

// first_pictures: what a first left click on cell i shows on each board the
// game may have laid, with these cells flagged before it.
std::vector<Frame> first_pictures(const std::vector<Boards> &runs, int i, const Flags &flags = {});

// telling: a first click on cell i is safe on every board the game may have
// laid, and shows a different picture on each, so the window can name the
// seed.
bool telling(const std::vector<Boards> &runs, int i, const Flags &flags = {});

// shown_picture: waits for the screen to show one of the pictures, as
// shows tells, and gives its index, or pictures.size() if none came.
size_t shown_picture(const std::vector<Frame> &pictures,
                     const std::function<bool(const Frame &)> &shows);

// expanded: a colour as a 16-bit game's pixel reaches a 24-bit screen.
Rgb8 expanded(Rgb c);

// A colour as a screen holds the game's pixel: expanded, or on a 16-bit
// screen its fields.
using ShownAs = Rgb8 (*)(Rgb);

// Between clicks the pointer waits at the window's bottom-right pixel; its
// picture may hide the pixels past this, in x and in y.
constexpr int PARK = 399, POINTER_ZONE = 392;

// fields: the colour as the 5, 6 and 5 bit fields of a 16-bit pixel, as a
// 16-bit screen holds the game's pixel.
Rgb8 fields(Rgb c);

// end_frame: the end screen of the model's decided game.
Frame end_frame(const Model &m);

// Box: pixels left out of a comparison, left and top inclusive.
struct Box {
   int left, top, right, bottom;
   bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
const Box PARKED = {POINTER_ZONE + 1, POINTER_ZONE + 1, FRAME_SIDE, FRAME_SIDE};
const Box NOWHERE = {0, 0, 0, 0};

// wrong_pixel: a pixel of the window that is not what it should be.
std::string wrong_pixel(int x, int y, Rgb8 seen, Rgb8 want);

// differences: pixels of the window's grab that differ from the frame
// outside the box; first, if given, describes the first of them.
int differences(const Grab &g, const Frame &want, Box skip, std::string *first = nullptr,
                ShownAs shown = fields);

// wrong_cells: the cells, as "column,row", with a pixel of the grab that
// differs from the frame outside the box; what a failure names first.
std::string wrong_cells(const Grab &g, const Frame &want, Box skip, ShownAs shown = fields);

// mismatches: the differences outside the pointer's corner.
int mismatches(const Grab &g, const Frame &want, ShownAs shown, std::string *first = nullptr);

// Cell: column x and row y of the board.
struct Cell {
   int x, y;
};
// The cells a player's slip would show first: the four corners and the
// middle of the board.
const Cell TARGETS[] = {{0, 0}, {19, 0}, {0, 19}, {19, 19}, {10, 10}};

// block_mismatches: pixels of the square of FRAME_SIDE x scale at ox, oy
// on the screen that differ from the frame's pixel whose scale x scale
// block they are in, as the screen holds it, in the blocks of the frame's
// pixels in look and outside the parked pointer's corner; first describes
// the first.
const Box EVERYWHERE = {0, 0, FRAME_SIDE, FRAME_SIDE};
int block_mismatches(Display *d, int ox, int oy, int scale, const Frame &want, ShownAs shown,
                     std::string *first = nullptr, Box look = EVERYWHERE);

// expect_blocks: waits, within a bound, for the square to show the frame
// so; a failure of the test, with the first wrong pixel, if it does not.
void expect_blocks(Display *d, int ox, int oy, int scale, const Frame &want, ShownAs shown,
                   const std::string &what, int timeout_ms = 5000);

// Where the pointer goes to be looked for, the box its picture fills down
// and to the right of there, and how many of its pixels show it drawn.
constexpr int PROBE_X = 150, PROBE_Y = 130;
constexpr int POINTER_W = 12, POINTER_H = 20;
constexpr int POINTER_SEEN = 20;

// pointer_pixels: black or white pixels, where the picture has neither,
// in the box that the library's pointer covers at x, y (within the window).
int pointer_pixels(const Grab &g, const Frame &want, ShownAs shown, int x = PROBE_X,
                   int y = PROBE_Y);

#endif
