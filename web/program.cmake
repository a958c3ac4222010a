# The game for web browsers: quarryfuse.js, its worker and its wasm, and
# the site around them.
#
# The game's loops never give the page a turn, so main runs on a worker
# thread of its own (PROXY_TO_PTHREAD) and the page stays free to pass
# input in and pictures out. When main returns the runtime ends, and the
# page hears of it.
set_target_properties(quarryfuse PROPERTIES SUFFIX .js)
target_link_options(quarryfuse PRIVATE
  -sPROXY_TO_PTHREAD=1
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web,worker
  -sDYNAMIC_EXECUTION=0
  -sINITIAL_MEMORY=33554432
  -sEXPORTED_FUNCTIONS=_main,_web_input_ring,_web_screen_state
  -sEXPORTED_RUNTIME_METHODS=HEAPU8
  -sINCOMING_MODULE_JS_API=[onExit,onAbort,onRuntimeInitialized,print,printErr])

set(QUARRYFUSE_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the site is assembled")
set(site_sources
  ${CMAKE_SOURCE_DIR}/web/site/index.html
  ${CMAKE_SOURCE_DIR}/web/site/quarryfuse.css
  ${CMAKE_SOURCE_DIR}/web/site/page.js
  ${CMAKE_SOURCE_DIR}/data/quarryfuse.svg)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUARRYFUSE_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUARRYFUSE_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${site_sources} ${QUARRYFUSE_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy
          $<TARGET_FILE_DIR:quarryfuse>/quarryfuse.js
          $<TARGET_FILE_DIR:quarryfuse>/quarryfuse.worker.js
          $<TARGET_FILE_DIR:quarryfuse>/quarryfuse.wasm
          ${QUARRYFUSE_SITE_DIR}
  DEPENDS quarryfuse ${site_sources}
  VERBATIM)
