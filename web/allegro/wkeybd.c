/*
 *  Keyboard driver for the web platform: the page's key events, by their
 *  DOM key codes, as the library's scancodes.
 */

#include "aintweb.h"

static int web_keyboard_init(void);
static void web_keyboard_exit(void);

static KEYBOARD_DRIVER keyboard_web =
{
   KEYBOARD_WEB,
   empty_string,
   empty_string,
   "Web keyboard",
   FALSE, /* no repeats: the library repeats only for drivers that ask it to,
             and the page sends a held key's press once */
   web_keyboard_init,
   web_keyboard_exit,
   NULL, /* poll */
   NULL, /* set_leds */
   NULL, /* set_rate */
   NULL, /* wait_for_input */
   NULL, /* stop_waiting_for_input */
   NULL, /* scancode_to_ascii */
   NULL  /* scancode_to_name */
};

_DRIVER_INFO _web_keyboard_driver_list[] =
{
   {  KEYBOARD_WEB,  &keyboard_web,  TRUE  },
   {  0,             NULL,           0     }
};

/* DOM key code to scancode, for the keys that have one. Firefox gives a
 * few punctuation keys codes of their own, listed beside the others. */
static const unsigned char dom_to_scancode[256] =
{
   [8] = KEY_BACKSPACE, [9] = KEY_TAB, [13] = KEY_ENTER,
   [16] = KEY_LSHIFT, [17] = KEY_LCONTROL, [18] = KEY_ALT, [19] = KEY_PAUSE,
   [20] = KEY_CAPSLOCK, [27] = KEY_ESC, [32] = KEY_SPACE,
   [33] = KEY_PGUP, [34] = KEY_PGDN, [35] = KEY_END, [36] = KEY_HOME,
   [37] = KEY_LEFT, [38] = KEY_UP, [39] = KEY_RIGHT, [40] = KEY_DOWN,
   [45] = KEY_INSERT, [46] = KEY_DEL,
   [48] = KEY_0, [49] = KEY_1, [50] = KEY_2, [51] = KEY_3, [52] = KEY_4,
   [53] = KEY_5, [54] = KEY_6, [55] = KEY_7, [56] = KEY_8, [57] = KEY_9,
   [59] = KEY_SEMICOLON, [61] = KEY_EQUALS,
   [65] = KEY_A, [66] = KEY_B, [67] = KEY_C, [68] = KEY_D, [69] = KEY_E,
   [70] = KEY_F, [71] = KEY_G, [72] = KEY_H, [73] = KEY_I, [74] = KEY_J,
   [75] = KEY_K, [76] = KEY_L, [77] = KEY_M, [78] = KEY_N, [79] = KEY_O,
   [80] = KEY_P, [81] = KEY_Q, [82] = KEY_R, [83] = KEY_S, [84] = KEY_T,
   [85] = KEY_U, [86] = KEY_V, [87] = KEY_W, [88] = KEY_X, [89] = KEY_Y,
   [90] = KEY_Z, [91] = KEY_LWIN, [92] = KEY_RWIN, [93] = KEY_MENU,
   [96] = KEY_0_PAD, [97] = KEY_1_PAD, [98] = KEY_2_PAD, [99] = KEY_3_PAD,
   [100] = KEY_4_PAD, [101] = KEY_5_PAD, [102] = KEY_6_PAD, [103] = KEY_7_PAD,
   [104] = KEY_8_PAD, [105] = KEY_9_PAD, [106] = KEY_ASTERISK, [107] = KEY_PLUS_PAD,
   [109] = KEY_MINUS_PAD, [110] = KEY_DEL_PAD, [111] = KEY_SLASH_PAD,
   [112] = KEY_F1, [113] = KEY_F2, [114] = KEY_F3, [115] = KEY_F4,
   [116] = KEY_F5, [117] = KEY_F6, [118] = KEY_F7, [119] = KEY_F8,
   [120] = KEY_F9, [121] = KEY_F10, [122] = KEY_F11, [123] = KEY_F12,
   [144] = KEY_NUMLOCK, [145] = KEY_SCRLOCK, [173] = KEY_MINUS,
   [186] = KEY_SEMICOLON, [187] = KEY_EQUALS, [188] = KEY_COMMA, [189] = KEY_MINUS,
   [190] = KEY_STOP, [191] = KEY_SLASH, [192] = KEY_TILDE, [219] = KEY_OPENBRACE,
   [220] = KEY_BACKSLASH, [221] = KEY_CLOSEBRACE, [222] = KEY_QUOTE
};



/* is_modifier:
 *  Modifiers change the keys around them and put nothing in the buffer.
 */
static int is_modifier(int scancode)
{
   return scancode >= KEY_MODIFIERS && scancode < KEY_MAX && scancode != KEY_MENU;
}



/* key_character:
 *  What a press puts in the key buffer: the page's character, the control
 *  character of a key that has one, or 0 for a key that has neither.
 */
static int key_character(int scancode, int character)
{
   if (character)
      return character;

   switch (scancode) {
      case KEY_ESC:        return 27;
      case KEY_ENTER:      return 13;
      case KEY_BACKSPACE:  return 8;
      case KEY_TAB:        return 9;
   }

   return 0;
}



/* key_scancode:
 *  The scancode of a DOM key code; left and right modifiers are two keys.
 */
static int key_scancode(int dom_code)
{
   int scancode = dom_to_scancode[dom_code & 0xFF];

   if (dom_code & WEB_RIGHT_HAND) {
      switch (scancode) {
         case KEY_LSHIFT:    return KEY_RSHIFT;
         case KEY_LCONTROL:  return KEY_RCONTROL;
         case KEY_ALT:       return KEY_ALTGR;
      }
   }

   return scancode;
}



/* web_key_handler:
 *  Called from the background thread with each key event of the page.
 */
static void web_key_handler(int pressed, int dom_code, int character)
{
   int scancode = key_scancode(dom_code);

   if (!scancode)
      return;

   if (!pressed)
      _handle_key_release(scancode);
   else if (is_modifier(scancode))
      _handle_key_press(-1, scancode);
   else
      _handle_key_press(key_character(scancode, character), scancode);
}



static int web_keyboard_init(void)
{
   _web_key_handler = web_key_handler;
   return 0;
}



static void web_keyboard_exit(void)
{
   _web_key_handler = NULL;
}
