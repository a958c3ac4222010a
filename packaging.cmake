# Installing the game as a desktop game, and its Debian package.

include(GNUInstallDirs)
# The game's name among desktop applications and software centres.
set(QUARRYFUSE_ID invalid.quarryfuse.Quarryfuse)
set(QUARRYFUSE_GAMES_DIR games CACHE STRING "Where the game's command goes, under the prefix")
set(QUARRYFUSE_PROGRAM_DIR lib/games/quarryfuse CACHE STRING
    "Where the game's program goes, under the prefix")
set(QUARRYFUSE_CONFIG_DIR ${CMAKE_INSTALL_DATADIR}/games/quarryfuse CACHE STRING
    "Where the game's allegro.cfg goes, under the prefix")

# The command on PATH is the launcher; the program itself stays apart, and
# our allegro.cfg is not beside it, where the library would read it ahead
# of the player's own.
install(TARGETS quarryfuse RUNTIME DESTINATION ${QUARRYFUSE_PROGRAM_DIR})
install(FILES data/allegro.cfg DESTINATION ${QUARRYFUSE_CONFIG_DIR})
# Each prefix's launcher is written in a folder of its own, so that two
# installs of one build into different prefixes at once never copy each
# other's, or one half written.
install(CODE "
  include(\"${CMAKE_SOURCE_DIR}/cmake/write_launcher.cmake\")
  string(SHA256 prefix_key \"\${CMAKE_INSTALL_PREFIX}\")
  set(launcher \"${CMAKE_BINARY_DIR}/installed/\${prefix_key}/quarryfuse\")
  write_launcher(\"${CMAKE_SOURCE_DIR}/data/quarryfuse.in\" \"\${launcher}\"
                 \"\${CMAKE_INSTALL_PREFIX}/${QUARRYFUSE_PROGRAM_DIR}/quarryfuse\"
                 \"\${CMAKE_INSTALL_PREFIX}/${QUARRYFUSE_CONFIG_DIR}\")
  file(INSTALL \"\${launcher}\" USE_SOURCE_PERMISSIONS
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${QUARRYFUSE_GAMES_DIR}\")
")
install(FILES data/${QUARRYFUSE_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 64 128)
  install(FILES data/icons/${size}/quarryfuse.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES data/quarryfuse.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The texts that name the version take it from the project.
configure_file(data/${QUARRYFUSE_ID}.metainfo.xml.in ${QUARRYFUSE_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${QUARRYFUSE_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the changelog go in compressed, with no time stamp.
foreach(doc quarryfuse.6 changelog)
  configure_file(data/${doc}.in ${doc} @ONLY)
  add_custom_command(OUTPUT ${doc}.gz
                     COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/${doc} > ${doc}.gz
                     DEPENDS ${CMAKE_BINARY_DIR}/${doc})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS quarryfuse.6.gz changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/quarryfuse.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quarryfuse)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarryfuse)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mine-clearing puzzle game")
# CPack puts the summary first and indents these lines under it.
set(CPACK_PACKAGE_DESCRIPTION
    "Open every cell of a 20 x 20 board that hides no mines, and touch\nnone of the mines. Left click uncovers a cell, any other click flags it;\na cell with no mines around it opens its whole blank region.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quarryfuse developers <developers@quarryfuse.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps names the Allegro 4 runtime and the C and C++ runtimes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(ARM_DEB_ARCH)
  # Cross-built (arm/): the architecture is the target's, not the machine's,
  # and the libraries and their packages are the sysroot's.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ARM_DEB_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ARM_LIBRARY_DIRS})
  set(CPACK_ARM_DPKG_ADMINDIR ${ARM_SYSROOT}/dpkg)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/arm/cpack_dpkg.cmake)
endif()
include(CPack)
