# layout.cmake: writes OUT, a C file that checks, as it compiles, each
# constant of the page's glue (PAGES, its scripts separated by commas) that
# names a value or a word of the library's shared state
# (web/allegro/aintweb.h) against that state's C layout. Every constant
# below is named by at least one of them. The site's build compiles it, so
# the two cannot drift apart unseen.

# Each constant and the C expression it must equal. WORD is a field's
# place in 32-bit words; a field of WORDS is also checked to be one word.
set(constants
  "KEY_DOWN=WEB_KEY_DOWN"
  "KEY_UP=WEB_KEY_UP"
  "BUTTON_DOWN=WEB_BUTTON_DOWN"
  "BUTTON_UP=WEB_BUTTON_UP"
  "RELEASE_ALL=WEB_RELEASE_ALL"
  "QUEUE_SIZE=WEB_QUEUE_SIZE"
  "RIGHT_HAND=WEB_RIGHT_HAND"
  "RING_HEAD=WORD(WEB_INPUT, head)"
  "RING_TAIL=WORD(WEB_INPUT, tail)"
  "RING_POINTER=WORD(WEB_INPUT, pointer)"
  "RING_EVENT=WORD(WEB_INPUT, event)"
  "EVENT_WORDS=sizeof(_web_input.event[0]) / 4"
  "SCREEN_FRAME=WORD(WEB_SCREEN, frame)"
  "SCREEN_W=WORD(WEB_SCREEN, w)"
  "SCREEN_H=WORD(WEB_SCREEN, h)"
  "SCREEN_DEPTH=WORD(WEB_SCREEN, depth)"
  "SCREEN_PITCH=WORD(WEB_SCREEN, pitch)"
  "SCREEN_PIXELS=WORD(WEB_SCREEN, pixels)"
  "SCREEN_R_SHIFT=WORD(WEB_SCREEN, r_shift)"
  "SCREEN_G_SHIFT=WORD(WEB_SCREEN, g_shift)"
  "SCREEN_B_SHIFT=WORD(WEB_SCREEN, b_shift)"
  "SCREEN_POINTER_SHOWN=WORD(WEB_SCREEN, pointer_shown)")
set(words
  "WEB_INPUT, head" "WEB_INPUT, tail" "WEB_INPUT, pointer" "WEB_SCREEN, frame" "WEB_SCREEN, w"
  "WEB_SCREEN, h" "WEB_SCREEN, depth" "WEB_SCREEN, pitch" "WEB_SCREEN, pixels"
  "WEB_SCREEN, r_shift" "WEB_SCREEN, g_shift" "WEB_SCREEN, b_shift"
  "WEB_SCREEN, pointer_shown")

string(REPLACE "," ";" pages "${PAGES}")
foreach(path ${pages})
  file(READ ${path} text_of_${path})
endforeach()
set(checks "")
foreach(pair ${constants})
  string(REGEX REPLACE "=.*" "" name "${pair}")
  string(REGEX REPLACE "^[^=]*=" "" expression "${pair}")
  set(named NO)
  foreach(path ${pages})
    get_filename_component(page_name ${path} NAME)
    if(text_of_${path} MATCHES "[ ,]${name} = ([0-9]+)[,;]")
      set(named YES)
      string(APPEND checks "_Static_assert(${expression} == ${CMAKE_MATCH_1}, "
                           "\"${page_name}: ${name} is not ${expression}\");\n")
    endif()
  endforeach()
  if(NOT named)
    message(FATAL_ERROR "no script of the page gives ${name} a number")
  endif()
endforeach()
foreach(field ${words})
  string(REPLACE ", " "'s " label "${field}")
  string(APPEND checks "_Static_assert(FIELD_SIZE(${field}) == 4, \"${label} is not one word\");\n")
endforeach()

file(WRITE ${OUT}.new "#include <stddef.h>\n#include \"aintweb.h\"\n\n"
  "#define WORD(type, field) (offsetof(type, field) % 4 == 0 ? offsetof(type, field) / 4 : -1)\n"
  "#define FIELD_SIZE(type, field) sizeof(((type *)0)->field)\n\n"
  "${checks}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
