# Cross-building for ARM Linux with Debian's cross compilers, shared by the
# toolchain files of each architecture, which name ARM_TRIPLET (the GNU
# triplet), ARM_DEB_ARCH (Debian's name) and CMAKE_SYSTEM_PROCESSOR.
#
# The Allegro library, its pkg-config file and what it links against come
# from a sysroot of Debian's packages for the architecture, unpacked by
# scripts/sysroot (ARM_SYSROOT: the folder it was given); the C and C++
# runtimes to build against are the cross compilers' own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ARM_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ARM_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ARM_TRIPLET})
# The compiler's checks are cross-built too, and need the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ARM_SYSROOT)
if(NOT ARM_SYSROOT)
  message(FATAL_ERROR "ARM_SYSROOT: the folder scripts/sysroot filled")
endif()
set(ARM_ROOT ${ARM_SYSROOT}/root)
set(ARM_LIBRARY_DIRS ${ARM_ROOT}/usr/lib/${ARM_TRIPLET} ${ARM_ROOT}/lib/${ARM_TRIPLET})

set(CMAKE_FIND_ROOT_PATH ${ARM_ROOT} /usr/${ARM_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's files alone, and puts their paths in it.
set(ENV{PKG_CONFIG_LIBDIR} ${ARM_ROOT}/usr/lib/${ARM_TRIPLET}/pkgconfig:${ARM_ROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ARM_ROOT})
# The library's own dependencies are looked up there when the game links.
list(JOIN ARM_LIBRARY_DIRS : rpath_link)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${rpath_link}")
# No run path into the sysroot, not even in the build tree: emulated with
# the sysroot as root, the loader finds the libraries where a player's
# system has them, and the install's removal of such a path would still
# leave the build folder's length in the program, one more byte for each
# letter.
set(CMAKE_SKIP_BUILD_RPATH ON)

# The programs run under qemu-user, with the sysroot as their root. The
# native build's tests (tests/arm) read the target from this build's cache.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ARM_QEMU} -L ${ARM_ROOT})
foreach(fact ARM_TRIPLET ARM_DEB_ARCH ARM_QEMU)
  set(${fact} ${${fact}} CACHE INTERNAL "The ARM target, for the tests that run its programs")
endforeach()
