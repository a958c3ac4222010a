// An ARM build under qemu-user: its unit tests, and the game from its
// Debian package played on an X server with real input, checked pixel by
// pixel against the rules model. The emulated game loads the sysroot's
// libraries, libfaketime among them, so its clock starts at the second the
// test chose; glibc's rand is the same on every architecture, so its
// boards are the model's.
//
// Emulation says nothing of speed: these tests wait for pictures, never
// time them.

#include <elf.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model.h"
#include "reference.h"
#include "runs.h"
#include "xsession.h"

namespace {

constexpr int START_MS = 120000;  // the title, with every library emulated
constexpr int PICTURE_MS = 20000;
constexpr int EXIT_MS = 30000;
// How long the pointer rests on a cell before a tap there, as a finger
// rests on a touchpad.
constexpr int REST_MS = 30;
constexpr int CLICK_AT = 15;  // where in a cell a click goes, across and down
// Unit tests, randomized games fewer than natively: they check that the
// code plays the same on this architecture, which a few games show.
const char *const RANDOM_GAMES = "QUARRYFUSE_RANDOM_GAMES=40";

// elf_machine: the machine an ELF file is built for, 0 if it is no ELF.
int elf_machine(const std::string &path)
{
   Elf32_Ehdr header{};  // e_machine stands at the same place in both classes
   std::ifstream in(path, std::ios::binary);
   in.read(reinterpret_cast<char *>(&header), sizeof header);
   if (!in || std::string(reinterpret_cast<char *>(header.e_ident), 4) != ELFMAG)
      return 0;
   return header.e_machine;
}

int expected_machine()
{
   return std::string(ARM_ARCH) == "arm64" ? EM_AARCH64 : EM_ARM;
}

// unpacked: the package's files, as dpkg would install them, under a
// folder of the test's own.
std::string unpacked()
{
   std::string dir = temp_dir();
   std::string command = "dpkg-deb -x '" ARM_PACKAGE "' '" + dir + "'";
   if (system(command.c_str()) != 0)
      ADD_FAILURE() << "cannot unpack " ARM_PACKAGE;
   return dir;
}

std::string field(const std::string &name)
{
   std::string out = temp_dir() + "/field";
   std::string command = "dpkg-deb -f '" ARM_PACKAGE "' " + name + " > '" + out + "'";
   std::string value;
   if (system(command.c_str()) == 0)
      std::getline(std::ifstream(out), value);
   return value;
}

TEST(ArmUnitTests, AreForTheArchitectureAndAllPassUnderEmulation)
{
   ASSERT_EQ(elf_machine(ARM_UNIT_TESTS), expected_machine()) << ARM_UNIT_TESTS;
   GameRun tests({RANDOM_GAMES}, {QEMU_PATH, "-L", ARM_ROOT}, ARM_UNIT_TESTS);
   EXPECT_EQ(tests.wait_status(600000), 0) << tests.error_output();
}

TEST(ArmPackage, HoldsAGameForTheArchitecture)
{
   EXPECT_EQ(field("Architecture"), ARM_ARCH);
   std::string root = unpacked();
   EXPECT_EQ(elf_machine(root + "/usr/lib/games/quarryfuse/quarryfuse"), expected_machine());
}

// The game of the package, started as its launcher starts it when the
// player has no configuration of their own (with the packaged allegro.cfg:
// a window), in qemu-user with the sysroot as its root.
class EmulatedGame : public ::testing::Test {
protected:
   void SetUp() override
   {
      runs = runs_from(FIXED_TIME);
      root = unpacked();
      server = std::make_unique<XServer>(16);
      d = server->display;
      std::vector<std::string> env = fixed_clock();
      env.insert(env.end(), {"DISPLAY=" + server->name, "ALLEGRO=" + root + "/usr/share/games/quarryfuse"});
      run = std::make_unique<GameRun>(env, std::vector<std::string>{QEMU_PATH, "-L", ARM_ROOT},
                                      root + "/usr/lib/games/quarryfuse/quarryfuse");
   }

   int mismatches(const Frame &want, std::string *first = nullptr)
   {
      return differences(grab_window(d), want, PARKED, first);
   }

   // expect_screen: waits, within a bound, for the window to show the frame.
   void expect_screen(const Frame &want, const std::string &what, int timeout_ms = PICTURE_MS)
   {
      if (wait_for([&] { return mismatches(want) == 0; }, timeout_ms))
         return;
      std::string first;
      int wrong = mismatches(want, &first);
      FAIL() << what << ": " << wrong << " pixels differ; first " << first << "\n"
             << run->error_output();
   }

   // tap_on: the pointer comes to rest on the cell, then a press and its
   // release with nothing between them.
   void tap_on(int cx, int cy, int button)
   {
      move_pointer(d, cx * CELL_SIDE + CLICK_AT, cy * CELL_SIDE + CLICK_AT);
      usleep(REST_MS * 1000);
      tap_button(d, button);
      XSync(d, False);
   }

   // cell_changes: waits, within a bound, for the cell's top-left pixels
   // to differ from before.
   void cell_changes(int cx, int cy, Rgb8 before)
   {
      int x = cx * CELL_SIDE + 2, y = cy * CELL_SIDE + 2;
      EXPECT_TRUE(wait_for([&] { return !same(grab_window(d).at(x, y), before); }, PICTURE_MS))
         << "cell " << cx << "," << cy << " did not change";
   }

   static constexpr int CELL_SIDE = FRAME_SIDE / Model::SIDE;
   std::vector<Boards> runs;  // by the second the clock had at the seeding
   std::string root;          // the unpacked package
   std::unique_ptr<XServer> server;
   Display *d = nullptr;
   std::unique_ptr<GameRun> run;
};

// Every key and click is a press and its release given together, as a
// touchpad's tap gives them: the title; a key for a covered board; ten
// quick right clicks, one after another, flag exactly those cells (a flag
// looks the same on every board the game may have laid); a quick left
// click on a cell whose picture tells the boards apart opens what the rules
// open on the board the game laid; a quick Escape ends the game with
// status 0.
TEST_F(EmulatedGame, PlaysFromThePackageAsTheRulesSay)
{
   expect_screen(title_frame(), "the title", START_MS);
   ASSERT_FALSE(HasFatalFailure());
   sync_pointer(d);  // and parks it
   tap_key(d, "space");
   XSync(d, False);
   Model shown = runs[0][0];
   expect_screen(frame_of(shown, false), "a covered board");
   ASSERT_FALSE(HasFatalFailure());

   Flags flags{};
   const int targets[][2] = {{0, 0}, {19, 0}, {0, 19}, {19, 19}, {10, 10},
                             {11, 10}, {3, 7}, {4, 7}, {15, 2}, {8, 16}};
   for (const auto &cell : targets) {
      tap_on(cell[0], cell[1], 3);
      shown.other(cell[0], cell[1]);
      flags[cell[1] * Model::SIDE + cell[0]] = true;
   }
   move_pointer(d, PARK, PARK);
   expect_screen(frame_of(shown, false), "the board after ten quick flags");
   ASSERT_FALSE(HasFatalFailure());

   int cell = 0;
   while (cell < Model::CELLS && (flags[cell] || !telling(runs, cell, flags)))
      cell++;
   ASSERT_LT(cell, Model::CELLS) << "no cell tells the boards apart";
   int cx = cell % Model::SIDE, cy = cell / Model::SIDE;
   Rgb8 before = grab_window(d).at(cx * CELL_SIDE + 2, cy * CELL_SIDE + 2);
   tap_on(cx, cy, 1);
   cell_changes(cx, cy, before);  // emulated, the answer may be seconds away
   move_pointer(d, PARK, PARK);
   std::vector<Frame> pictures = first_pictures(runs, cell, flags);
   size_t seen = shown_picture(pictures, [&](const Frame &f) { return mismatches(f) == 0; });
   if (seen == pictures.size()) {
      std::string first;
      int wrong = mismatches(pictures[0], &first);
      FAIL() << "after the left click on cell " << cell << " the window shows no board the game "
             << "may have laid; against the first, " << wrong << " pixels differ, first " << first;
   }

   tap_key(d, "Escape");
   XSync(d, False);
   EXPECT_EQ(run->wait_status(EXIT_MS), 0) << run->error_output();
}

}  // namespace
