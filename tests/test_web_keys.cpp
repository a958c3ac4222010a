// The web port's keyboard driver, built for this machine and installed in
// the real library on its display-less system: the page's key events, as
// the page's glue marks them, in; the library's key state out.

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aintweb.h"

// The web system's handler, which the driver installs; here the tests call it.
void (*_web_key_handler)(int pressed, int dom_code, int character) = nullptr;

namespace {

constexpr int SHIFT = 16, CONTROL = 17, ALT = 18;  // DOM key codes

struct Event {
   bool pressed;
   int dom_code;
};

Event down(int dom_code) { return {true, dom_code}; }
Event up(int dom_code) { return {false, dom_code}; }
int right(int dom_code) { return dom_code | WEB_RIGHT_HAND; }

_DRIVER_INFO *web_keyboards() { return _web_keyboard_driver_list; }

// held: the modifier keys the library has down, by name.
std::string held()
{
   static const struct { int scancode; const char *name; } modifiers[] = {
      {KEY_LSHIFT, "LSHIFT"},     {KEY_RSHIFT, "RSHIFT"}, {KEY_LCONTROL, "LCONTROL"},
      {KEY_RCONTROL, "RCONTROL"}, {KEY_ALT, "ALT"},       {KEY_ALTGR, "ALTGR"}};
   std::string names;
   for (const auto &m : modifiers)
      if (key[m.scancode])
         names += names.empty() ? m.name : std::string(" ") + m.name;
   return names;
}

TEST(WebKeys, LeftAndRightModifiersAreTwoKeys)
{
   struct Case {
      const char *what;
      std::vector<Event> events;
      const char *held;
   };
   const Case cases[] = {
      {"the right Shift let go while the left is held",
       {down(SHIFT), down(right(SHIFT)), up(right(SHIFT))}, "LSHIFT"},
      {"the left Control let go while the right is held",
       {down(right(CONTROL)), down(CONTROL), up(CONTROL)}, "RCONTROL"},
      {"the right Alt let go while the left is held", {down(ALT), down(right(ALT)), up(right(ALT))}, "ALT"},
      {"the right Alt alone", {down(right(ALT))}, "ALTGR"},
      {"both Shifts down", {down(SHIFT), down(right(SHIFT))}, "LSHIFT RSHIFT"},
      {"both Shifts let go", {down(SHIFT), down(right(SHIFT)), up(SHIFT), up(right(SHIFT))}, ""},
   };
   ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
   system_driver->keyboard_drivers = web_keyboards;
   for (const Case &c : cases) {
      // A new keyboard for each case: nothing held from the one before.
      ASSERT_EQ(install_keyboard(), 0);
      ASSERT_NE(_web_key_handler, nullptr);
      for (const Event &e : c.events)
         _web_key_handler(e.pressed, e.dom_code, 0);
      EXPECT_EQ(held(), c.held) << c.what;
      remove_keyboard();
   }
}

}  // namespace
