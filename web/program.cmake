# The game for web browsers: quarryfuse.js, its worker and its wasm, and
# the site around them.

# web_program: links the target as a program for the page. Its loops never
# give a thread a turn, so main runs on a worker thread of its own
# (PROXY_TO_PTHREAD) and the page's thread, where the runtime lives, stays
# free to start the library's threads, each a worker of the page's own.
# When main returns the runtime ends, and the page hears of it.
function(web_program target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME quarryfuse SUFFIX .js)
  target_link_options(${target} PRIVATE
    -sPROXY_TO_PTHREAD=1
    -sEXIT_RUNTIME=1
    -sENVIRONMENT=web,worker
    -sDYNAMIC_EXECUTION=0
    -sINITIAL_MEMORY=33554432
    -sMALLOC=emmalloc
    -sFILESYSTEM=0
    -sEXPORTED_FUNCTIONS=_main,_web_input_ring,_web_screen_state
    -sEXPORTED_RUNTIME_METHODS=HEAPU8
    -sINCOMING_MODULE_JS_API=[onExit,onAbort,onRuntimeInitialized,print,printErr])
endfunction()

# web_site: the page around the target's program, assembled in site_dir.
function(web_site target site_dir)
  set(sources
    ${CMAKE_SOURCE_DIR}/web/site/index.html
    ${CMAKE_SOURCE_DIR}/web/site/quarryfuse.css
    ${CMAKE_SOURCE_DIR}/web/site/page.js
    ${CMAKE_SOURCE_DIR}/web/site/painter.js
    ${CMAKE_SOURCE_DIR}/web/site/quarryfuse.webmanifest
    ${CMAKE_SOURCE_DIR}/web/site/sw.js.in
    ${CMAKE_SOURCE_DIR}/data/quarryfuse.svg)
  set(program $<TARGET_FILE_DIR:${target}>/quarryfuse)
  add_custom_target(${target}_site ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${site_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${site_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${sources} ${program}.js ${program}.worker.js
            ${program}.wasm ${site_dir}
    COMMAND chmod 644 ${site_dir}/quarryfuse.wasm
    COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${site_dir} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DRSVG=${RSVG_CONVERT} -DOPTIPNG=${OPTIPNG} -P ${CMAKE_SOURCE_DIR}/web/site.cmake
    DEPENDS ${target} ${sources} ${CMAKE_SOURCE_DIR}/web/site.cmake
    VERBATIM)
  add_dependencies(${target}_site web_shared_layout)
endfunction()

# The page reads the library's shared state at word offsets of its own;
# building any site checks each against the C layout.
set(layout_check ${CMAKE_BINARY_DIR}/shared_layout.c)
add_custom_command(OUTPUT ${layout_check}.checked
  COMMAND ${CMAKE_COMMAND} "-DPAGES=${CMAKE_SOURCE_DIR}/web/site/page.js,${CMAKE_SOURCE_DIR}/web/site/painter.js"
          -DOUT=${layout_check}
          -P ${CMAKE_SOURCE_DIR}/web/layout.cmake
  COMMAND ${CMAKE_CXX_COMPILER} -x c -std=c11 -fsyntax-only -pthread
          -I${QUARRYFUSE_ALLEGRO_PREFIX}/include -I${CMAKE_SOURCE_DIR}/web/allegro ${layout_check}
  COMMAND ${CMAKE_COMMAND} -E touch ${layout_check}.checked
  DEPENDS ${CMAKE_SOURCE_DIR}/web/site/page.js ${CMAKE_SOURCE_DIR}/web/site/painter.js
          ${CMAKE_SOURCE_DIR}/web/allegro/aintweb.h
          ${CMAKE_SOURCE_DIR}/web/layout.cmake
  VERBATIM)
add_custom_target(web_shared_layout DEPENDS ${layout_check}.checked)

# The game counts its polls for the library's input thread (polls.cpp):
# its calls to play_pass, by its C++ name, and to keypressed go through
# the counting ones.
target_sources(quarryfuse PRIVATE ${CMAKE_SOURCE_DIR}/web/polls.cpp)
target_link_options(quarryfuse PRIVATE -Wl,--wrap=_Z9play_passv -Wl,--wrap=keypressed)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(OPTIPNG optipng REQUIRED)
set(QUARRYFUSE_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the site is assembled")
web_program(quarryfuse)
web_site(quarryfuse ${QUARRYFUSE_SITE_DIR})
