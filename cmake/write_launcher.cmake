# write_launcher(TEMPLATE OUTPUT GAME CONFIG_DIR): writes the game's
# launcher from its template, naming the program GAME and the directory of
# our allegro.cfg, CONFIG_DIR. Called at configure time for the build tree
# and at install time, once the prefix is known, for an install.
function(write_launcher template output game config_dir)
  # The paths stand between single quotes in the script: a quote in one is
  # closed, escaped and opened again, so no path can become a command.
  string(REPLACE "'" "'\\''" LAUNCH_GAME "${game}")
  string(REPLACE "'" "'\\''" LAUNCH_CONFIG_DIR "${config_dir}")
  configure_file("${template}" "${output}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
