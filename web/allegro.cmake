# The Allegro library for the web: the static build that scripts/web makes
# from Debian's source, with the web platform, under this prefix.
set(QUARRYFUSE_ALLEGRO_PREFIX "" CACHE PATH "Where the web build of Allegro is installed")
find_library(ALLEGRO_STATIC_LIB alleg PATHS ${QUARRYFUSE_ALLEGRO_PREFIX}/lib
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

add_library(allegro INTERFACE)
# Its headers are a library's: the warnings are ours to read only in our
# own code.
target_include_directories(allegro SYSTEM INTERFACE ${QUARRYFUSE_ALLEGRO_PREFIX}/include)
target_link_libraries(allegro INTERFACE ${ALLEGRO_STATIC_LIB})
# The library's threads, and the game's main on a thread of its own, share
# the program's memory with the page.
target_compile_options(allegro INTERFACE -pthread)
target_link_options(allegro INTERFACE -pthread)
