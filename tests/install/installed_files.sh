# installed_files.sh: the files an install puts under its prefix, for
# check_install.sh and check_package.sh; $id is the game's id. Sourced.
files=(
   games/quarryfuse
   lib/games/quarryfuse/quarryfuse
   share/games/quarryfuse/allegro.cfg
   "share/applications/$id.desktop"
   "share/metainfo/$id.metainfo.xml"
   share/icons/hicolor/48x48/apps/quarryfuse.png
   share/icons/hicolor/64x64/apps/quarryfuse.png
   share/icons/hicolor/128x128/apps/quarryfuse.png
   share/icons/hicolor/scalable/apps/quarryfuse.svg
   share/man/man6/quarryfuse.6.gz
   share/doc/quarryfuse/copyright
   share/doc/quarryfuse/changelog.gz
)
