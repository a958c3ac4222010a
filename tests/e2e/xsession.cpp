// xsession.cpp: Xvfb, the game process, XTest input and XGetImage reads.

#include "xsession.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

extern char **environ;

static void sleep_ms(int ms)
{
   std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr int POLL_MS = 20;  // between two looks of a wait

// ms_left: milliseconds from now to the deadline, 0 once it has passed.
static int ms_left(std::chrono::steady_clock::time_point deadline)
{
   auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
   return left.count() > 0 ? int(left.count()) : 0;
}

static std::chrono::steady_clock::time_point deadline_in(int ms)
{
   return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// The requests of the server's clients that tell where a game's library
// stands, as the server takes them in: the warp of the X pointer onto its
// window, with which the library ends its start-up pointer; the sync with
// which its input thread begins each tick, having handled what the sync
// before brought; and our own marks, no-operation requests, between them.
// A recording context of the RECORD extension hands them over, and the
// clients' ends, on a connection of its own, read on a thread of its own.
struct RequestLog {
   Display *control = nullptr, *data = nullptr;
   XRecordContext context = 0;
   std::thread reader;
   std::mutex lock;
   bool started = false;
   XID game = 0;          // the client that warped the pointer onto its window
   long marks = 0;        // our marks so far
   long game_syncs = 0;   // the game's syncs since the last mark
};

static void on_request(XPointer closure, XRecordInterceptData *r)
{
   RequestLog *log = reinterpret_cast<RequestLog *>(closure);
   std::lock_guard<std::mutex> hold(log->lock);
   if (r->category == XRecordStartOfData)
      log->started = true;
   if (r->category == XRecordClientDied && r->id_base == log->game)
      log->game = 0;  // a game that ends leaves the server to the next
   if (r->category == XRecordFromClient && r->data_len > 0) {
      auto card32 = [&](int at) {
         uint32_t v;
         memcpy(&v, r->data + at, 4);
         return r->client_swapped ? __builtin_bswap32(v) : v;
      };
      switch (r->data[0]) {
      case X_WarpPointer:
         // The library warps within its window, from and to it; a
         // window manager's warps name no source.
         if (r->data_len >= 3 && card32(4) != 0 && card32(4) == card32(8))
            log->game = r->id_base;
         break;
      case X_NoOperation:
         log->marks++;
         log->game_syncs = 0;
         break;
      case X_GetInputFocus:
         if (log->game && r->id_base == log->game)
            log->game_syncs++;
         break;
      }
   }
   XRecordFreeData(r);
}

// start_log: the recording of every client's requests, present and to
// come, running before anything else connects.
static RequestLog *start_log(const std::string &name)
{
   RequestLog *log = new RequestLog;
   log->control = XOpenDisplay(name.c_str());
   log->data = XOpenDisplay(name.c_str());
   int major, minor;
   if (!log->control || !log->data || !XRecordQueryVersion(log->control, &major, &minor))
      throw std::runtime_error("no RECORD extension on " + name);
   XRecordRange *ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
   ranges[0]->core_requests.first = X_WarpPointer;
   ranges[0]->core_requests.last = X_GetInputFocus;
   ranges[0]->client_died = True;
   ranges[1]->core_requests.first = ranges[1]->core_requests.last = X_NoOperation;
   XRecordClientSpec clients = XRecordAllClients;
   log->context = XRecordCreateContext(log->control, 0, &clients, 1, ranges, 2);
   XFree(ranges[0]);
   XFree(ranges[1]);
   XSync(log->control, False);
   log->reader = std::thread([log] {
      XRecordEnableContext(log->data, log->context, on_request, reinterpret_cast<XPointer>(log));
   });
   if (!wait_for([&] {
          std::lock_guard<std::mutex> hold(log->lock);
          return log->started;
       }, 10000))
      throw std::runtime_error("the recording on " + name + " did not start");
   return log;
}

static void stop_log(RequestLog *log)
{
   XRecordDisableContext(log->control, log->context);
   XSync(log->control, False);
   log->reader.join();
   XRecordFreeContext(log->control, log->context);
   XCloseDisplay(log->data);
   XCloseDisplay(log->control);
   delete log;
}

// The servers of the process, so that a display names its server's log.
static std::vector<XServer *> servers;

static XServer &server_of(Display *d)
{
   for (XServer *x : servers)
      if (x->display == d || (!d && servers.size() == 1))
         return *x;
   throw std::logic_error("no X server of the tests' own for this display");
}

// The tests look at other clients' windows, and a window can go between
// listing it and reading it (a game killed, a cover taken down): Xlib's
// own handler would end the test there. Such a read simply fails; any
// other error still ends the test.
static XErrorHandler xlib_handler;

static int tolerate_gone_windows(Display *d, XErrorEvent *e)
{
   if (e->error_code == BadWindow)
      return 0;
   return xlib_handler(d, e);
}

std::string temp_dir()
{
   static std::vector<std::string> made;
   if (made.empty())
      atexit([] {
         for (const std::string &dir : made)
            std::filesystem::remove_all(dir);
      });
   char pattern[] = "/tmp/quarryfuse-e2e-XXXXXX";
   if (!mkdtemp(pattern))
      throw std::runtime_error("mkdtemp failed");
   made.push_back(pattern);
   return pattern;
}

XServer::XServer(int depth, const std::string &size, const std::vector<std::string> &options)
{
   std::string screen = size + "x" + std::to_string(depth);
   int fds[2];
   if (pipe(fds) != 0)
      throw std::runtime_error("pipe failed");
   pid = fork();
   if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that was killed
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(fds[1]),
                                        "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
      words.insert(words.end(), options.begin(), options.end());
      std::vector<char *> argv;
      for (std::string &word : words)
         argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(XVFB_PATH, argv.data());
      _exit(127);
   }
   close(fds[1]);
   std::string number;
   char c;
   while (read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
   close(fds[0]);
   if (number.empty())
      throw std::runtime_error("Xvfb did not start");
   name = ":" + number;
   if (!xlib_handler) {
      XInitThreads();  // the request log is read on a thread of its own
      xlib_handler = XSetErrorHandler(tolerate_gone_windows);
   }
   requests = start_log(name);
   display = XOpenDisplay(name.c_str());
   if (!display)
      throw std::runtime_error("cannot open " + name);
   servers.push_back(this);
}

XServer::~XServer()
{
   servers.erase(std::remove(servers.begin(), servers.end(), this), servers.end());
   if (requests)
      stop_log(requests);
   if (display)
      XCloseDisplay(display);
   if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
   }
}

std::string config_dir(const std::string &gfx_card)
{
   std::string dir = temp_dir();
   std::ofstream(dir + "/allegro.cfg") << "[graphics]\ngfx_card = " << gfx_card << "\n";
   return dir;
}

std::vector<std::string> fixed_clock(long start_time)
{
   time_t t = start_time;
   char faketime[64];
   strftime(faketime, sizeof faketime, "FAKETIME=@%Y-%m-%d %H:%M:%S", gmtime(&t));
   return {std::string("LD_PRELOAD=") + FAKETIME_LIB, faketime, "TZ=UTC"};
}

std::vector<std::string> game_env(const XServer &x, const std::string &gfx_card,
                                  long start_time)
{
   std::vector<std::string> env = fixed_clock(start_time);
   env.insert(env.begin(), {"DISPLAY=" + x.name, "ALLEGRO=" + config_dir(gfx_card)});
   return env;
}

void become(const Account &account)
{
   if (account.uid == geteuid() && account.gid == getegid())
      return;
   if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)
      _exit(126);
}

GameRun::GameRun(const std::vector<std::string> &env, const std::vector<std::string> &wrapper,
                 const std::string &program, const Account *account)
{
   std::vector<std::string> command = wrapper;
   command.push_back(program);
   std::vector<std::string> vars;
   for (char **e = environ; *e; e++) {
      std::string var = *e;
      bool replaced = false;
      for (const std::string &change : env) {
         std::string name = change.substr(0, change.find('='));
         replaced |= var.compare(0, name.size() + 1, name + "=") == 0;
      }
      if (!replaced)
         vars.push_back(var);
   }
   for (const std::string &change : env)
      if (change.find('=') != std::string::npos)
         vars.push_back(change);
   stderr_path = temp_dir() + "/stderr";
   std::vector<char *> envp, argv;
   for (std::string &v : vars)
      envp.push_back(v.data());
   envp.push_back(nullptr);
   for (std::string &word : command)
      argv.push_back(word.data());
   argv.push_back(nullptr);
   pid = fork();
   if (pid == 0) {
      int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      if (account)
         become(*account);
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // after become: a change of user clears it
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
   }
}

GameRun::~GameRun()
{
   if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
   }
}

// ended: notes the exit status that waitpid reported.
static void ended(GameRun &run, int status)
{
   run.pid = -1;
   run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int GameRun::wait_status(int timeout_ms)
{
   auto deadline = deadline_in(timeout_ms);
   // The process's descriptor becomes readable as it ends.
   int ends = pid > 0 ? int(syscall(SYS_pidfd_open, pid, 0)) : -1;
   while (pid > 0) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
         ended(*this, status);
         break;
      }
      int left = ms_left(deadline);
      if (left == 0)
         break;
      if (ends >= 0) {
         pollfd end = {ends, POLLIN, 0};
         poll(&end, 1, left);
      } else {
         sleep_ms(std::min(left, POLL_MS));
      }
   }
   if (ends >= 0)
      close(ends);
   return exit_status;
}

bool GameRun::stop()
{
   if (pid <= 0 || kill(pid, SIGSTOP) != 0)
      return false;
   int status;
   if (waitpid(pid, &status, WUNTRACED) != pid)
      return false;
   if (WIFSTOPPED(status))
      return true;
   ended(*this, status);
   return false;
}

void GameRun::resume()
{
   if (pid > 0)
      kill(pid, SIGCONT);
}

std::string GameRun::error_output() const
{
   std::ifstream in(stderr_path);
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

void move_pointer(Display *d, int x, int y)
{
   XTestFakeMotionEvent(d, 0, x, y, CurrentTime);
   XSync(d, False);
   sleep_ms(30);
}

// A mouse reports a long move as many small steps, and so does this.
void move_pointer_by(Display *d, int dx, int dy)
{
   constexpr int STEP = 8;  // pixels
   while (dx != 0 || dy != 0) {
      int sx = std::clamp(dx, -STEP, STEP), sy = std::clamp(dy, -STEP, STEP);
      XTestFakeRelativeMotionEvent(d, sx, sy, CurrentTime);
      XSync(d, False);
      sleep_ms(10);
      dx -= sx;
      dy -= sy;
   }
   sleep_ms(30);
}

void wait_out_start_up_pointer(Display *d, int timeout_ms)
{
   // For some 25 ticks of its input thread after it places its pointer at
   // start-up, the library moves it by relative steps, now and then
   // re-centring the X pointer and dropping the events that follow, and
   // at the end warps the X pointer to where its own is; only then does
   // its pointer go wherever the X pointer goes.
   RequestLog *log = server_of(d).requests;
   if (!wait_for([&] {
          std::lock_guard<std::mutex> hold(log->lock);
          return log->game != 0;
       }, timeout_ms))
      throw std::runtime_error("the game never warped the pointer onto its window");
}

void sync_pointer(Display *d)
{
   wait_out_start_up_pointer(d);
   move_pointer(d, 0, 0);
   move_pointer(d, 399, 399);
}

// hold: an input event down, then up. The library reads input on a 10 ms
// tick, so shorter presses may never be seen.
static void hold(Display *d, int ms, const std::function<void(Bool)> &event)
{
   event(True);
   XSync(d, False);
   sleep_ms(ms);
   event(False);
   XSync(d, False);
   sleep_ms(30);
}

void set_button(Display *d, int button, bool down)
{
   XTestFakeButtonEvent(d, button, down, CurrentTime);
   XSync(d, False);
   sleep_ms(60);
}

void hold_button(Display *d, int button, int ms)
{
   hold(d, ms, [&](Bool down) { XTestFakeButtonEvent(d, button, down, CurrentTime); });
}

void hold_key(Display *d, const char *keysym_name, int ms)
{
   KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym_name));
   hold(d, ms, [&](Bool down) { XTestFakeKeyEvent(d, code, down, CurrentTime); });
}

void tap_button(Display *d, int button)
{
   XTestFakeButtonEvent(d, button, True, CurrentTime);
   XTestFakeButtonEvent(d, button, False, CurrentTime);
}

void tap_key(Display *d, const char *keysym_name)
{
   KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym_name));
   XTestFakeKeyEvent(d, code, True, CurrentTime);
   XTestFakeKeyEvent(d, code, False, CurrentTime);
}

Rgb8 pixel_at(Display *d, int x, int y)
{
   XImage *image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
   unsigned long p = XGetPixel(image, 0, 0);
   XDestroyImage(image);
   return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

bool near(Rgb8 seen, Rgb8 want, int tolerance)
{
   return abs(seen.r - want.r) <= tolerance && abs(seen.g - want.g) <= tolerance &&
          abs(seen.b - want.b) <= tolerance;
}

bool same(Rgb8 a, Rgb8 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

Rgb8 image_fields(XImage *image, int x, int y)
{
   auto field = [](unsigned long p, unsigned long mask) {
      return int((p & mask) >> __builtin_ctzl(mask));
   };
   unsigned long p = XGetPixel(image, x, y);
   return {field(p, image->red_mask), field(p, image->green_mask), field(p, image->blue_mask)};
}

// grab: the 400 x 400 at x, y on a server of the given depth, each pixel as
// the colour fields its masks give.
static Grab grab(Display *d, int depth, int x0, int y0)
{
   XImage *image = XGetImage(d, DefaultRootWindow(d), x0, y0, 400, 400, AllPlanes, ZPixmap);
   if (image->depth != depth)
      throw std::runtime_error("this grab needs a " + std::to_string(depth) + "-bit server");
   Grab g;
   g.fields.resize(400 * 400);
   for (int y = 0; y < 400; y++)
      for (int x = 0; x < 400; x++)
         g.fields[y * 400 + x] = image_fields(image, x, y);
   XDestroyImage(image);
   return g;
}

Grab grab_window(Display *d, int x, int y) { return grab(d, 16, x, y); }

Grab grab_window_24(Display *d, int x, int y) { return grab(d, 24, x, y); }

void save_png(const XServer &x, const std::string &path)
{
   std::string command = "import -display " + x.name +
                         " -window root -crop 400x400+0+0 +repage '" + path + "'";
   if (system(command.c_str()) != 0)
      throw std::runtime_error("cannot save " + path);
}

bool wait_for(const std::function<bool()> &condition, int timeout_ms)
{
   auto deadline = deadline_in(timeout_ms);
   for (;;) {
      if (condition())
         return true;
      int left = ms_left(deadline);
      if (left == 0)
         return false;
      sleep_ms(std::min(left, POLL_MS));
   }
}

// main_thread_us: the processor time that the main thread of a process has
// had, in microseconds; -1 if it cannot be read.
static long long main_thread_us(pid_t pid)
{
   std::string id = std::to_string(pid);
   std::ifstream in("/proc/" + id + "/task/" + id + "/schedstat");
   long long ns = -1;
   in >> ns;
   return ns < 0 ? -1 : ns / 1000;
}

bool wait_input_seen(Display *d, pid_t game, int changes, long seen_us, int timeout_ms)
{
   // A change is handed over at a tick once the one before it on its line
   // has been seen; the rule counts the main thread's time.
   auto deadline = deadline_in(timeout_ms);
   for (int i = 0;; i++) {
      if (!wait_input_read(d, ms_left(deadline)))
         return false;
      if (i == changes)
         return true;
      long long from = main_thread_us(game);
      if (from < 0 || !wait_for([&] { return main_thread_us(game) - from >= seen_us; },
                                ms_left(deadline)))
         return false;
   }
}

bool wait_input_read(Display *d, int timeout_ms)
{
   RequestLog *log = server_of(d).requests;
   long mark;
   {
      std::lock_guard<std::mutex> hold(log->lock);
      if (!log->game)
         return false;
      mark = log->marks + 1;
   }
   // The mark reaches the server after all that d gave before it, and the
   // game's syncs after the mark after all that input too: the first
   // sync's reply brings it, and the tick that sync began hands it on
   // before the next tick's sync.
   XNoOp(d);
   XFlush(d);
   return wait_for([&] {
      std::lock_guard<std::mutex> hold(log->lock);
      return log->marks >= mark && log->game_syncs >= 2;
   }, timeout_ms);
}
