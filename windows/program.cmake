# The game as a Windows program: a GUI program (no console window opens
# beside it), with the game's icon, a version resource and the manifest
# that says it draws at each monitor's scale, built the same from any
# folder at any time.
set_target_properties(quarryfuse PROPERTIES WIN32_EXECUTABLE ON)

configure_file(${CMAKE_SOURCE_DIR}/windows/quarryfuse.manifest.in ${CMAKE_BINARY_DIR}/quarryfuse.manifest @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/windows/quarryfuse.rc.in ${CMAKE_BINARY_DIR}/quarryfuse.rc @ONLY)
target_sources(quarryfuse PRIVATE ${CMAKE_BINARY_DIR}/quarryfuse.rc)

# No link time stamp in the .exe, and no symbols: the installed game needs
# none, and the two builds of one commit must be the same byte for byte.
target_link_options(quarryfuse PRIVATE -Wl,--no-insert-timestamp -s)
