// wlinput.h: a pointer and a keyboard added to a Wayland compositor's seat
// by a client of the tests' own, as a remote-desktop tool adds them, so
// that input reaches windows the way the compositor routes a player's.
#ifndef QUARRYFUSE_WLINPUT_H
#define QUARRYFUSE_WLINPUT_H

#include <string>

struct wl_display;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

// The devices live as long as this does. Every call returns once the
// compositor has taken the event.
struct VirtualInput {
   // socket: the compositor's Wayland socket, a full path; layout_w and
   // layout_h: the size of its output layout, which absolute moves span.
   VirtualInput(const std::string &socket, int layout_w, int layout_h);
   ~VirtualInput();
   // move: the pointer to a pixel of the output layout.
   void move(int x, int y);
   // button, key: evdev codes (BTN_LEFT, KEY_ESC...), down or up.
   void button(int code, bool down);
   void key(int code, bool down);

   wl_display *display = nullptr;
   wl_seat *seat = nullptr;
   zwlr_virtual_pointer_manager_v1 *pointers = nullptr;
   zwp_virtual_keyboard_manager_v1 *keyboards = nullptr;
   zwlr_virtual_pointer_v1 *pointer = nullptr;
   zwp_virtual_keyboard_v1 *keyboard = nullptr;
   int width, height;
};

// hold_button_wl, hold_key_wl: down, held, up, as a player's finger; the
// library reads input on a 10 ms tick, so shorter presses may never be seen.
void hold_button_wl(VirtualInput &input, int code, int ms = 80);
void hold_key_wl(VirtualInput &input, int code, int ms = 80);

#endif
