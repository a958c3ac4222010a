# write_launcher.cmake: writes the game's launcher, LAUNCH_OUTPUT, from
# LAUNCH_TEMPLATE, naming the program LAUNCH_GAME and the directory of our
# allegro.cfg, LAUNCH_CONFIG_DIR. Runs at configure time for the build tree
# and at install time, once the prefix is known, for an install.

# The paths stand between single quotes in the script: a quote in one is
# closed, escaped and opened again, so no path can become a command.
foreach(var LAUNCH_GAME LAUNCH_CONFIG_DIR)
  string(REPLACE "'" "'\\''" ${var} "${${var}}")
endforeach()
configure_file("${LAUNCH_TEMPLATE}" "${LAUNCH_OUTPUT}" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
