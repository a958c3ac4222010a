# Wine, for the Linux programs that run the Windows build on an X server:
# the tests in tests/windows and the measurements in bench.
find_program(WINE_PATH wine REQUIRED)
find_program(WINEBOOT_PATH wineboot REQUIRED)
find_program(WINESERVER_PATH wineserver REQUIRED)

# wine_program(TARGET): the target starts Windows programs in Wine prefixes
# of its own (tests/windows/wine.cpp) on X servers of its own
# (tests/e2e/xsession.cpp). XVFB_PATH and FAKETIME_LIB must be known.
function(wine_program target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/windows/wine.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/e2e/xsession.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/windows
                                               ${CMAKE_SOURCE_DIR}/tests/e2e)
  target_link_libraries(${target} PRIVATE X11::X11 X11::Xtst)
  target_compile_definitions(${target} PRIVATE
    QUARRYFUSE_BIN="$<TARGET_FILE:quarryfuse>"
    XVFB_PATH="${XVFB_PATH}"
    FAKETIME_LIB="${FAKETIME_LIB}"
    WINE_PATH="${WINE_PATH}"
    WINEBOOT_PATH="${WINEBOOT_PATH}"
    WINESERVER_PATH="${WINESERVER_PATH}")
endfunction()
