# The Allegro library for Linux, for this machine or for the ARM
# toolchain's architecture: Debian's own source package, checked, with the
# patches Linux players need (linux/patches/) and the press rule, built as
# a static library into this build folder when the build is configured.
# It is built again only when what it is built from has changed.
set(allegro_dir ${CMAKE_BINARY_DIR}/allegro)
set(allegro_install ${allegro_dir}/install)
# The library's own build names its files after a Debug build.
set(allegro_suffix "")
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(allegro_suffix -debug)
endif()
file(GLOB allegro_patches ${CMAKE_SOURCE_DIR}/linux/patches/*.patch)
list(SORT allegro_patches)

# The library is the program's: the same compiler flags as the program's
# own code, its paths mapped out of the build, its old warnings not shown.
set(allegro_c_flags ${QUARRYFUSE_LIBRARY_C_FLAGS} -ffile-prefix-map=${allegro_dir}=allegro -w)
list(JOIN allegro_c_flags " " allegro_c_flags)
set(allegro_options
  -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} "-DCMAKE_C_FLAGS=${allegro_c_flags}"
  -DCMAKE_INSTALL_PREFIX=${allegro_install} -DCMAKE_INSTALL_LIBDIR=lib
  -DSHARED=OFF -DWANT_MODULES=OFF -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF
  -DWANT_DOCS=OFF -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF
  -DWANT_OSS=OFF -DWANT_ALSA=OFF -DWANT_JACK=OFF -DWANT_SGIAUDIO=OFF -DWANT_LINUX_CONSOLE=OFF)
if(CMAKE_TOOLCHAIN_FILE)
  list(APPEND allegro_options -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DARM_SYSROOT=${ARM_SYSROOT})
endif()

set(recipe "${allegro_options}")
foreach(file ${allegro_patches} allegro/pressrule.c allegro/pressrule.h linux/allegro.cmake
        scripts/allegro-source scripts/private_apt.sh ${CMAKE_TOOLCHAIN_FILE})
  get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  file(SHA256 ${path} sum)
  string(APPEND recipe " ${sum}")
endforeach()
set(old_recipe "")
if(EXISTS ${allegro_dir}/recipe)
  file(READ ${allegro_dir}/recipe old_recipe)
endif()

# run: a step of the library's build, its output kept in the build's log.
function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_FILE ${allegro_dir}/log ERROR_FILE ${allegro_dir}/log.err RESULT_VARIABLE failed)
  if(failed)
    file(READ ${allegro_dir}/log.err why)
    message(FATAL_ERROR "Allegro: ${ARGN} failed:\n${why}")
  endif()
endfunction()

if(NOT EXISTS ${allegro_install}/lib/liballeg${allegro_suffix}.a OR NOT old_recipe STREQUAL recipe)
  message(STATUS "Allegro: building the library in ${allegro_dir}")
  file(REMOVE_RECURSE ${allegro_dir}/src ${allegro_dir}/build ${allegro_install} ${allegro_dir}/recipe)
  file(MAKE_DIRECTORY ${allegro_dir}/src)
  execute_process(COMMAND sh scripts/allegro-source ${allegro_dir} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE tarball OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_FILE ${allegro_dir}/log.err COMMAND_ERROR_IS_FATAL ANY)
  run(tar -xzf ${tarball} -C ${allegro_dir}/src --strip-components=1)
  foreach(patch ${allegro_patches})
    run(patch -d ${allegro_dir}/src -p1 --batch --forward -i ${patch})
  endforeach()
  file(COPY allegro/pressrule.c allegro/pressrule.h DESTINATION ${allegro_dir}/src/src/x)
  run(${CMAKE_COMMAND} -Wno-dev -S ${allegro_dir}/src -B ${allegro_dir}/build ${allegro_options})
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  run(${CMAKE_COMMAND} --build ${allegro_dir}/build -j ${cores})
  run(${CMAKE_COMMAND} --install ${allegro_dir}/build)
  file(WRITE ${allegro_dir}/recipe "${recipe}")
endif()

# What the library links against, as its pkg-config file gives them, each
# found where the toolchain looks.
file(STRINGS ${allegro_install}/lib/pkgconfig/allegro${allegro_suffix}.pc private_libs REGEX "^Libs.private:")
string(REGEX MATCHALL "-l[^ ]+" private_libs "${private_libs}")
set(allegro_links ${allegro_install}/lib/liballeg${allegro_suffix}.a)
foreach(flag ${private_libs})
  string(SUBSTRING ${flag} 2 -1 name)
  if(name MATCHES "^(m|pthread|dl|rt)$")
    list(APPEND allegro_links ${flag})
  else()
    find_library(ALLEGRO_USES_${name} ${name} REQUIRED)
    list(APPEND allegro_links ${ALLEGRO_USES_${name}})
  endif()
endforeach()
list(REMOVE_DUPLICATES allegro_links)

add_library(allegro INTERFACE)
target_include_directories(allegro SYSTEM INTERFACE ${allegro_install}/include)
target_link_libraries(allegro INTERFACE ${allegro_links})
# The library's build finds X's session libraries too, which nothing in it calls.
target_link_options(allegro INTERFACE -Wl,--as-needed)
