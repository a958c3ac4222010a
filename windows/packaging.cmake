# The Windows installer and the portable zip, both from one install tree:
# the program, our allegro.cfg beside it (where the library looks for it),
# the licence and a short text on how to play.
install(TARGETS quarryfuse RUNTIME DESTINATION .)
install(FILES windows/allegro.cfg DESTINATION .)
configure_file(windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt COPYONLY)
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME quarryfuse)
set(CPACK_PACKAGE_VENDOR "The Quarryfuse developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quarryfuse)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt)
# Our own installer script (windows/NSIS.template.in): the game installs
# for the player alone.
set(CPACK_MODULE_PATH ${CMAKE_SOURCE_DIR}/windows)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/data/icons/quarryfuse.ico)
# Every file in both packages dated the last commit, so that two builds of
# one commit are the same byte for byte.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/windows/date_files.cmake)
include(CPack)
