// xsession.h: a private X server, the real game in it, real input and the
// real screen, for the end-to-end tests.
#ifndef QUARRYFUSE_XSESSION_H
#define QUARRYFUSE_XSESSION_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

struct Rgb8 {
   int r, g, b;
};

struct RequestLog;

// An Xvfb on a display number of its own, stopped when this goes away.
// options: more words for its command line, such as "-extension", "NAME".
// From its start it keeps a log of the requests of its clients that tell
// where a game's library stands (see wait_out_start_up_pointer and
// wait_input_read).
struct XServer {
   explicit XServer(int depth = 24, const std::string &size = "640x480",
                    const std::vector<std::string> &options = {});
   ~XServer();
   std::string name;  // ":N"
   Display *display = nullptr;
   pid_t pid = -1;
   RequestLog *requests = nullptr;
};

// A user and group to run a process as.
struct Account {
   uid_t uid;
   gid_t gid;
};

// become: in a child process before it runs a program, takes on the
// account, with no supplementary groups; ends the child with status 126
// if it cannot. Nothing changes when the account is already ours.
void become(const Account &account);

// A run of the game binary, ended by kill if it is still running at the end.
struct GameRun {
   // env: variables to set ("NAME=value") or, as "NAME", to remove.
   // wrapper: a command line that runs the game, such as valgrind's;
   // program: another program to run in the game's place; account: the
   // user to run it as, if not ours.
   explicit GameRun(const std::vector<std::string> &env,
                    const std::vector<std::string> &wrapper = {},
                    const std::string &program = QUARRYFUSE_BIN,
                    const Account *account = nullptr);
   ~GameRun();
   // wait_status: the exit status, or -1 past the timeout; a signal ending
   // the process gives 128 + the signal.
   int wait_status(int timeout_ms);
   std::string error_output() const;
   // stop: freezes the process, every thread of it, and returns once it
   // stands still; false if it has ended. resume lets it go on.
   bool stop();
   void resume();
   pid_t pid = -1;
   int exit_status = -1;  // once the process has ended
   std::string stderr_path;
};

// temp_dir: a new folder of the tests' own, removed when they end.
std::string temp_dir();

// A directory holding an allegro.cfg that names a graphics driver.
std::string config_dir(const std::string &gfx_card);

// The variables that start a game's clock at the given second (UTC), so
// that it seeds its boards with that number.
constexpr long FIXED_TIME = 1767225600;  // 2026-01-01 00:00:00 UTC
std::vector<std::string> fixed_clock(long start_time = FIXED_TIME);

// The environment for a game in this server whose clock starts so.
std::vector<std::string> game_env(const XServer &x, const std::string &gfx_card,
                                  long start_time = FIXED_TIME);

void move_pointer(Display *d, int x, int y);
// move_pointer_by: a relative move, as a player's mouse makes one.
void move_pointer_by(Display *d, int dx, int dy);
// wait_out_start_up_pointer: returns once the library's pointer, after
// start-up, goes where the X pointer goes: once the game on d's server (the
// one server of the process when d is not given) has warped the X pointer
// to its own, as its library does at the end of its start-up pointer.
// Throws if that does not come within the timeout.
void wait_out_start_up_pointer(Display *d = nullptr, int timeout_ms = 60000);
// sync_pointer: the library moves its window pointer by the server's steps
// from a start of its own, for a while after start-up; waiting that out and
// a sweep to the top-left corner, where both stop, put them in the same
// place. Leaves the pointer at the bottom-right pixel.
void sync_pointer(Display *d);
void set_button(Display *d, int button, bool down);
void hold_button(Display *d, int button, int ms = 80);
void hold_key(Display *d, const char *keysym_name, int ms = 80);
// tap_button, tap_key: a press and its release with nothing between them,
// as a touchpad's tap, a remote desktop or an accessibility tool gives them.
// They go to the server with the display's next flush, so a move given
// right after a tap goes with it, at once.
void tap_button(Display *d, int button);
void tap_key(Display *d, const char *keysym_name);
Rgb8 pixel_at(Display *d, int x, int y);
bool near(Rgb8 seen, Rgb8 want, int tolerance = 8);
bool same(Rgb8 a, Rgb8 b);

// A 400 x 400 grab of the window on a 16-bit server, at 0,0 unless x, y say
// where it stands: each pixel as its 5, 6 and 5 bit fields, exactly as the
// game's 16-bit colours pack.
struct Grab {
   std::vector<Rgb8> fields;
   Rgb8 at(int x, int y) const { return fields[y * 400 + x]; }
};
// image_fields: the pixel x, y of an image as the colour fields its masks
// give.
Rgb8 image_fields(XImage *image, int x, int y);
Grab grab_window(Display *d, int x = 0, int y = 0);
// grab_window_24: the same on a 24-bit server, each pixel as its 8-bit
// channels; x, y where the window stands on the screen.
Grab grab_window_24(Display *d, int x = 0, int y = 0);

// save_png: the window as a PNG, through ImageMagick's import.
void save_png(const XServer &x, const std::string &path);

// wait_for: polls until the condition holds, at most timeout_ms.
bool wait_for(const std::function<bool()> &condition, int timeout_ms = 5000);

// wait_input_read: returns once the game on d's server has read, and its
// library handed on, all the input given on d so far: its input thread has
// begun two ticks since the server took that input in. What the input
// draws at once (the library's pointer) is on the server by then. The
// game's own passes may not have run yet. False if that does not come
// within the timeout, or no game has warped the pointer on that server.
bool wait_input_read(Display *d, int timeout_ms = 10000);

// wait_input_seen: returns once the game on d's server, process game, has
// been handed each of the last `changes` changes of keys and buttons given
// on d, and its main thread has run seen_us since each, as long as the
// library's press rule takes a change to be read: what the rule hands over
// in turn is then all over, whatever the game's passes make of it. False
// if that does not come within the timeout.
bool wait_input_seen(Display *d, pid_t game, int changes, long seen_us, int timeout_ms = 20000);

#endif
