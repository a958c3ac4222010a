# The Allegro library for Linux, for this machine or for the ARM
# toolchain's architecture: Debian's own source package, checked, with the
# patches Linux players need (linux/patches/) and the press rule, built as
# a static library into this build folder when the build is configured.
# It is built again only when what it is built from has changed.
set(allegro_dir ${CMAKE_BINARY_DIR}/allegro)
set(allegro_install ${allegro_dir}/install)
file(GLOB allegro_patches ${CMAKE_SOURCE_DIR}/linux/patches/*.patch)
list(SORT allegro_patches)

# The library is the program's: built in the program's build type (a Debug
# game steps through a Debug library, whose checks of its callers are on),
# with the same compiler flags as the program's own code, its paths mapped
# out of the build, its old warnings not shown.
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

# The files that the library's install wrote, as it listed them: their
# names follow its build type (a Debug build's are liballeg-debug.a and
# allegro-debug.pc).
set(allegro_manifest ${allegro_dir}/build/install_manifest.txt)
set(allegro_complete FALSE)
if(EXISTS ${allegro_manifest})
  file(STRINGS ${allegro_manifest} installed)
  set(allegro_complete TRUE)
  foreach(file ${installed})
    if(NOT EXISTS ${file})
      set(allegro_complete FALSE)
    endif()
  endforeach()
endif()

if(NOT allegro_complete OR NOT old_recipe STREQUAL recipe)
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
  # Into this folder even when the configure runs again inside an install
  # into a staging folder (cpack's, or make install DESTDIR=...), whose
  # DESTDIR the library's install would otherwise follow.
  run(${CMAKE_COMMAND} -E env --unset=DESTDIR ${CMAKE_COMMAND} --install ${allegro_dir}/build)
  file(WRITE ${allegro_dir}/recipe "${recipe}")
endif()

# pc_field(FILE KEY OUT): a field of a pkg-config file, such as Libs, with
# the file's variables in it expanded.
function(pc_field pc_file pc_key pc_out)
  file(STRINGS ${pc_file} pc_lines)
  foreach(pc_line ${pc_lines})
    if(pc_line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
      string(CONFIGURE "${CMAKE_MATCH_2}" ${CMAKE_MATCH_1})
    elseif(pc_line MATCHES "^${pc_key}: *(.*)$")
      string(CONFIGURE "${CMAKE_MATCH_1}" pc_value)
      set(${pc_out} "${pc_value}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The library's own pkg-config file among those installed (it writes one
# for each of its add-ons, built or not): which archive is the library,
# and what that links against, each found where the toolchain looks.
file(STRINGS ${allegro_manifest} installed)
set(allegro_pc "")
foreach(file ${installed})
  if(file MATCHES "/pkgconfig/[^/]+\\.pc$")
    set(name "")
    pc_field(${file} Name name)
    if(name STREQUAL allegro)
      set(allegro_pc ${file})
    endif()
  endif()
endforeach()
if(NOT allegro_pc)
  message(FATAL_ERROR "Allegro: no pkg-config file of the library among ${installed}")
endif()
pc_field(${allegro_pc} Libs libs)
if(NOT libs MATCHES "-L([^ ]+) +-l([^ ]+)")
  message(FATAL_ERROR "Allegro: ${allegro_pc} names no library: ${libs}")
endif()
set(archive ${CMAKE_MATCH_1}/${CMAKE_STATIC_LIBRARY_PREFIX}${CMAKE_MATCH_2}${CMAKE_STATIC_LIBRARY_SUFFIX})
if(NOT archive IN_LIST installed)
  message(FATAL_ERROR "Allegro: ${allegro_pc} names ${archive}, which its install did not write")
endif()
pc_field(${allegro_pc} Libs.private private_libs)
string(REGEX MATCHALL "-l[^ ]+" private_libs "${private_libs}")
set(allegro_links ${archive})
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
