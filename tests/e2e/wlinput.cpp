// wlinput.cpp: the virtual pointer and keyboard, on libwayland-client.

#include "wlinput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <wayland-client.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

// The keyboard's keymap: the usual US layout on evdev key codes, which the
// compositor compiles from its own XKB data. Every key sent is read through
// it, so Xwayland and the game see the key codes an ordinary keyboard sends.
static const char KEYMAP[] = "xkb_keymap {\n"
                             "   xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
                             "   xkb_types { include \"complete\" };\n"
                             "   xkb_compat { include \"complete\" };\n"
                             "   xkb_symbols { include \"pc+us+inet(evdev)\" };\n"
                             "};\n";

static void sleep_ms(int ms)
{
   std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Wayland event times are milliseconds in 32 bits with no fixed starting point, so only
// differences count. The steady clock keeps them from running backwards when the system time is
// set; the cast wraps after about 49.7 days.
static uint32_t now_ms()
{
   using namespace std::chrono;
   return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Runs inside the constructor's first sync, once for each global the compositor announces, and
// fills the VirtualInput passed as the listener's data. Globals that match no branch are ignored.
static void on_global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                      uint32_t)
{
   VirtualInput *in = static_cast<VirtualInput *>(data);
   // With several seats the first one announced is kept, and both virtual devices join it.
   if (strcmp(interface, wl_seat_interface.name) == 0 && !in->seat)
      in->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
   else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
      in->pointers = static_cast<zwlr_virtual_pointer_manager_v1 *>(
         wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
   else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
      in->keyboards = static_cast<zwp_virtual_keyboard_manager_v1 *>(
         wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

// Has to exist though it does nothing: libwayland aborts on an event whose listener slot is null.
static void on_global_remove(void *, wl_registry *, uint32_t) {}

// Static because libwayland keeps the pointer it is given, not a copy of the table.
static const wl_registry_listener REGISTRY_LISTENER = {on_global, on_global_remove};

// sync: waits until the compositor has handled every request so far.
static void sync(wl_display *display)
{
   // A round trip also dispatches the events that came in meanwhile, and fails if an earlier
   // request was a protocol error, so a refused request shows up here.
   if (wl_display_roundtrip(display) < 0)
      throw std::runtime_error("the compositor closed the input client's connection");
}

// upload_keymap: the keymap in a memory file, whose descriptor the protocol
// passes to the compositor.
static void upload_keymap(zwp_virtual_keyboard_v1 *keyboard)
{
   int fd = memfd_create("quarryfuse-keymap", MFD_CLOEXEC);
   if (fd < 0 || write(fd, KEYMAP, sizeof KEYMAP) != ssize_t(sizeof KEYMAP))
      throw std::runtime_error("cannot write the keymap");
   // The size counts the terminating NUL, as the write above does.
   zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof KEYMAP);
   // libwayland duplicated the descriptor when it queued the request, so ours can go before
   // anything is sent.
   close(fd);
}

VirtualInput::VirtualInput(const std::string &socket, int layout_w, int layout_h)
   : width(layout_w), height(layout_h)
{
   display = wl_display_connect(socket.c_str());
   if (!display)
      throw std::runtime_error("cannot connect to " + socket);
   wl_registry *registry = wl_display_get_registry(display);
   wl_registry_add_listener(registry, &REGISTRY_LISTENER, this);
   // The globals arrive as events during this round trip; before it the three pointers are still
   // null.
   sync(display);
   wl_registry_destroy(registry);
   if (!seat || !pointers || !keyboards)
      throw std::runtime_error("the compositor offers no seat or no virtual pointer or keyboard");
   pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers, seat);
   keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
   // The protocol makes a key sent before any keymap an error, so this comes before the object is
   // usable.
   upload_keymap(keyboard);
   sync(display);
}

VirtualInput::~VirtualInput()
{
   if (keyboard)
      zwp_virtual_keyboard_v1_destroy(keyboard);
   if (pointer)
      zwlr_virtual_pointer_v1_destroy(pointer);
   if (keyboards)
      zwp_virtual_keyboard_manager_v1_destroy(keyboards);
   if (pointers)
      zwlr_virtual_pointer_manager_v1_destroy(pointers);
   if (seat)
      wl_seat_destroy(seat);
   if (display) {
      // Sends the destroy requests before the connection closes. Not sync, which throws, and an
      // exception leaving a destructor would end the program.
      wl_display_roundtrip(display);
      wl_display_disconnect(display);
   }
}

void VirtualInput::move(int x, int y)
{
   // The position goes as a fraction of the extents: x 320 with width 1280 is a quarter of the way
   // across. The arguments are unsigned, so a negative coordinate would turn into a huge one.
   zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
   zwlr_virtual_pointer_v1_frame(pointer);
   sync(display);
   // The round trip covers the compositor only; the pause gives the window's own client time to
   // read the motion.
   sleep_ms(30);
}

void VirtualInput::button(int code, bool down)
{
   zwlr_virtual_pointer_v1_button(pointer, now_ms(), code,
                                  down ? WL_POINTER_BUTTON_STATE_PRESSED
                                       : WL_POINTER_BUTTON_STATE_RELEASED);
   zwlr_virtual_pointer_v1_frame(pointer);
   sync(display);
}

void VirtualInput::key(int code, bool down)
{
   // The code goes as evdev numbers it, without XKB's offset of 8: KEY_ESC is 1 here and keycode 9
   // in the keymap.
   zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code,
                               down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                    : WL_KEYBOARD_KEY_STATE_RELEASED);
   sync(display);
}

void hold_button_wl(VirtualInput &input, int code, int ms)
{
   input.button(code, true);
   sleep_ms(ms);
   input.button(code, false);
   // Keeps the release apart from a press that follows at once, by three of the library's 10 ms
   // ticks.
   sleep_ms(30);
}

void hold_key_wl(VirtualInput &input, int code, int ms)
{
   input.key(code, true);
   sleep_ms(ms);
   input.key(code, false);
   sleep_ms(30);
}
