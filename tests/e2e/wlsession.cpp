// wlsession.cpp: sway and its Xwayland, swaymsg, and grim's screenshots.

#include "wlsession.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

// The user sway runs as under root, and its ids should the system have no
// such name.
static const char UNPRIVILEGED[] = "nobody";
constexpr uid_t FALLBACK_ID = 65534;

constexpr int START_MS = 20000;  // for sway to take its sockets, on a busy machine
constexpr int STOP_MS = 5000;    // for sway and Xwayland to end after a SIGTERM

// A player's sway with nothing of theirs in it: X clients through Xwayland,
// the one output at a laptop's size. Once running, sway runs the exec line,
// which names its sockets in a file (written whole, then renamed).
static std::string config_text(int width, int height, int scale)
{
   return "xwayland enable\n"
          "output HEADLESS-1 resolution " + std::to_string(width * scale) + "x" +
          std::to_string(height * scale) + " position 0 0 scale " + std::to_string(scale) + "\n"
          "exec printf '%s %s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/ready.new\""
          " && mv \"$XDG_RUNTIME_DIR/ready.new\" \"$XDG_RUNTIME_DIR/ready\"\n";
}

Account desktop_account()
{
   if (geteuid() != 0)
      return {geteuid(), getegid()};
   const passwd *pw = getpwnam(UNPRIVILEGED);
   return {pw ? pw->pw_uid : FALLBACK_ID, pw ? pw->pw_gid : FALLBACK_ID};
}

// x11_socket_folder: where Xwayland puts its socket. Made by us as the X
// servers make it, shared by every user, before an unprivileged sway could
// make it as its own.
static void x11_socket_folder()
{
   const char dir[] = "/tmp/.X11-unix";
   if (geteuid() == 0 && mkdir(dir, 01777) == 0)
      chmod(dir, 01777);
}

// stop: sway, then whatever is left of its process group: sway ends its
// Xwayland as it ends, and anything left past the wait is ended all the same.
static void stop(pid_t pid)
{
   kill(pid, SIGTERM);
   if (!wait_for([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, STOP_MS)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
   }
   if (!wait_for([&] { return kill(-pid, 0) != 0; }, STOP_MS))
      kill(-pid, SIGKILL);
}

Compositor::Compositor(int width, int height, int output_scale) : scale(output_scale)
{
   runtime_dir = temp_dir();
   std::string config = runtime_dir + "/config", log = runtime_dir + "/sway.log";
   std::ofstream(config) << config_text(width, height, scale);
   account = desktop_account();
   if (chown(runtime_dir.c_str(), account.uid, account.gid) != 0 ||
       chown(config.c_str(), account.uid, account.gid) != 0)
      throw std::runtime_error("cannot hand " + runtime_dir + " to sway's user");
   x11_socket_folder();

   std::vector<std::string> env = {
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "HOME=" + runtime_dir,
      "XDG_RUNTIME_DIR=" + runtime_dir,
      "SWAYSOCK=" + runtime_dir + "/ipc.sock",
      // No screen, no input devices of its own, drawing on the processor.
      "WLR_BACKENDS=headless",
      "WLR_LIBINPUT_NO_DEVICES=1",
      "WLR_RENDERER=pixman",
   };
   std::vector<char *> envp;
   for (std::string &v : env)
      envp.push_back(v.data());
   envp.push_back(nullptr);
   pid = fork();
   if (pid == 0) {
      int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 1);
      dup2(err, 2);
      // A process group of its own, which its Xwayland joins, detached as
      // it is from sway; and no cwd of ours, which the account may not see.
      setpgid(0, 0);
      if (chdir(runtime_dir.c_str()) != 0)
         _exit(126);
      become(account);
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // after become: a change of user clears it
      execle(SWAY_PATH, "sway", "-c", config.c_str(), (char *)nullptr, envp.data());
      _exit(127);
   }
   setpgid(pid, pid);  // already, whichever of the two comes first
   std::string ready = runtime_dir + "/ready";
   bool ended = false;
   wait_for([&] {
      ended = waitpid(pid, nullptr, WNOHANG) == pid;
      return ended || access(ready.c_str(), F_OK) == 0;
   }, START_MS);
   if (ended || !(std::ifstream(ready) >> wayland_display >> x_display)) {
      if (!ended)
         stop(pid);
      pid = -1;
      throw std::runtime_error("sway did not start:\n" + error_output());
   }
}

Compositor::~Compositor()
{
   if (pid > 0)
      stop(pid);
}

std::vector<std::string> Compositor::client_env() const
{
   return {"XDG_RUNTIME_DIR=" + runtime_dir, "WAYLAND_DISPLAY=" + wayland_display,
           "DISPLAY=" + x_display};
}

// output_of: a command's standard output, run with this desktop's
// variables; throws if it fails.
static std::string output_of(const Compositor &c, const std::string &command)
{
   std::string line = "env";
   for (const std::string &var : c.client_env())
      line += " '" + var + "'";
   line += " SWAYSOCK='" + c.runtime_dir + "/ipc.sock' " + command;
   FILE *pipe = popen(line.c_str(), "r");
   if (!pipe)
      throw std::runtime_error("cannot run " + command);
   std::string out;
   char buffer[65536];
   size_t n;
   while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
   if (pclose(pipe) != 0)
      throw std::runtime_error("failed: " + command);
   return out;
}

std::string Compositor::query(const std::string &jq_filter) const
{
   if (jq_filter.find('\'') != std::string::npos)
      throw std::invalid_argument("a jq filter here cannot hold a single quote");
   return output_of(*this, std::string("'") + SWAYMSG_PATH + "' -t get_tree | '" + JQ_PATH +
                              "' -r '" + jq_filter + "'");
}

// grim's PPM: a header of magic, width, height and maximum, then the pixels
// as bytes of red, green and blue.
Grab Compositor::grab(int x, int y) const
{
   std::string ppm = output_of(*this, std::string("'") + GRIM_PATH + "' -t ppm -g '" +
                                         std::to_string(x) + "," + std::to_string(y) +
                                         " 400x400' -");
   std::istringstream in(ppm);
   std::string magic;
   int w, h, max;
   in >> magic >> w >> h >> max;
   in.get();
   size_t start = size_t(in.tellg());
   const int side = 400 * scale;
   if (magic != "P6" || w != side || h != side || max != 255 ||
       ppm.size() < start + size_t(side) * side * 3)
      throw std::runtime_error("grim gave no " + std::to_string(side) + " x " +
                               std::to_string(side) + " picture");
   Grab g;
   g.fields.resize(400 * 400);
   const unsigned char *pixels = reinterpret_cast<const unsigned char *>(ppm.data()) + start;
   for (int row = 0; row < 400; row++)
      for (int col = 0; col < 400; col++) {
         const unsigned char *p = pixels + (size_t(row) * scale * side + size_t(col) * scale) * 3;
         g.fields[row * 400 + col] = {p[0], p[1], p[2]};
      }
   return g;
}

void Compositor::save_png(const std::string &path) const
{
   output_of(*this, std::string("'") + GRIM_PATH + "' -t png '" + path + "'");
}

std::string Compositor::error_output() const
{
   std::ifstream in(runtime_dir + "/sway.log");
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}
