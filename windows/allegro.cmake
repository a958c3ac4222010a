# The Allegro library for Windows: the static build that scripts/windows
# makes from Debian's source, with our patches, under this prefix.
set(QUARRYFUSE_ALLEGRO_PREFIX "" CACHE PATH "Where the Windows build of Allegro is installed")
# The same library without the press rule, as players had it: the
# benchmarks' floor is built on it where it is given.
set(QUARRYFUSE_FLOOR_ALLEGRO_PREFIX "" CACHE PATH
    "Where the Windows build of Allegro without the press rule is installed, for the benchmarks' floor")

# windows_allegro(TARGET PREFIX): an interface target for the library
# installed under PREFIX.
function(windows_allegro target prefix)
  find_library(${target}_STATIC_LIB alleg PATHS ${prefix}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_library(${target} INTERFACE)
  # Its headers are a library's, as the system's are on Linux: the warnings
  # are ours to read only in our own code. (Its main-renaming macro would
  # otherwise warn that main has no previous declaration.)
  target_include_directories(${target} SYSTEM INTERFACE ${prefix}/include)
  target_compile_definitions(${target} INTERFACE ALLEGRO_STATICLINK)
  target_link_libraries(${target} INTERFACE ${${target}_STATIC_LIB}
                        kernel32 user32 gdi32 comdlg32 ole32 dinput ddraw dxguid winmm dsound)
  # Everything in the one .exe: no runtime DLLs of the compiler's to ship.
  target_link_options(${target} INTERFACE -static)
endfunction()

windows_allegro(allegro ${QUARRYFUSE_ALLEGRO_PREFIX})
