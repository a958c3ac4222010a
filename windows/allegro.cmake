# The Allegro library for Windows: the static build that scripts/windows
# makes from Debian's source, with our patches, under this prefix.
set(QUARRYFUSE_ALLEGRO_PREFIX "" CACHE PATH "Where the Windows build of Allegro is installed")
find_library(ALLEGRO_STATIC_LIB alleg PATHS ${QUARRYFUSE_ALLEGRO_PREFIX}/lib
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

add_library(allegro INTERFACE)
# Its headers are a library's, as the system's are on Linux: the warnings
# are ours to read only in our own code. (Its main-renaming macro would
# otherwise warn that main has no previous declaration.)
target_include_directories(allegro SYSTEM INTERFACE ${QUARRYFUSE_ALLEGRO_PREFIX}/include)
target_compile_definitions(allegro INTERFACE ALLEGRO_STATICLINK)
target_link_libraries(allegro INTERFACE ${ALLEGRO_STATIC_LIB}
                      kernel32 user32 gdi32 comdlg32 ole32 dinput ddraw dxguid winmm dsound)
# Everything in the one .exe: no runtime DLLs of the compiler's to ship.
target_link_options(allegro INTERFACE -static)
