# package_flags.cmake: the game built as a distribution builds its
# packages, for scripts/package. The developer build leaves this out.

# Debian's own flags, every hardening feature on: stack protector,
# _FORTIFY_SOURCE, relro and immediate binding (PIE is the compiler's
# default). Asked from the source folder, whose path dpkg maps out, for the
# architecture built for: the machine's, or an ARM toolchain's (arm/).
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
set(host_arch)
if(ARM_DEB_ARCH)
  set(host_arch DEB_HOST_ARCH=${ARM_DEB_ARCH})
endif()
foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${host_arch}
                          ${DPKG_BUILDFLAGS} --get ${kind}
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags_${kind} UNIX_COMMAND "${flags}")
endforeach()
add_compile_options(${flags_CPPFLAGS} ${flags_CXXFLAGS})
add_link_options(${flags_LDFLAGS})
# The library linked into the game is built with the same (linux/).
set(QUARRYFUSE_LIBRARY_C_FLAGS ${flags_CPPFLAGS} ${flags_CFLAGS})

# Newer dpkg releases add these as well, each where the compiler has it:
# control-flow protection on x86 (landing pads, shadow stack) and on arm64
# (pointer authentication, landing pads); armhf has neither.
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
  string(MAKE_C_IDENTIFIER "has${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    add_compile_options(${flag})
    list(APPEND QUARRYFUSE_LIBRARY_C_FLAGS ${flag})
  endif()
endforeach()

# No build folder in the binary: its debug information, and with it the
# build id that survives stripping, would follow the folder.
add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
