#!/bin/bash
# check_install.sh BUILD_DIR: installs the game into a temporary prefix and
# checks that every file is where a desktop looks for it, that the desktop
# entry and the manual page are clean, and that the Debian package holds
# the same files and passes lintian.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null

files=(
   games/quarryfuse
   lib/games/quarryfuse/quarryfuse
   share/games/quarryfuse/allegro.cfg
   share/applications/invalid.quarryfuse.Quarryfuse.desktop
   share/metainfo/invalid.quarryfuse.Quarryfuse.metainfo.xml
   share/icons/hicolor/48x48/apps/quarryfuse.png
   share/icons/hicolor/64x64/apps/quarryfuse.png
   share/icons/hicolor/128x128/apps/quarryfuse.png
   share/icons/hicolor/scalable/apps/quarryfuse.svg
   share/man/man6/quarryfuse.6.gz
   share/doc/quarryfuse/copyright
   share/doc/quarryfuse/changelog.gz
)
for f in "${files[@]}"; do
   [ -f "$prefix/$f" ] || fail "missing $f"
done
for program in games/quarryfuse lib/games/quarryfuse/quarryfuse; do
   [ -x "$prefix/$program" ] || fail "$program is not executable"
done
head -n 1 "$prefix/games/quarryfuse" | grep -qx '#!/bin/sh' || fail "the launcher is no sh script"

# Each PNG icon is as large as the folder it stands in says.
for size in 48 64 128; do
   png=$prefix/share/icons/hicolor/${size}x${size}/apps/quarryfuse.png
   read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
   w=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 ))
   h=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
   [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "icon $size is ${w}x$h"
done

desktop=$prefix/share/applications/invalid.quarryfuse.Quarryfuse.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Name=Quarryfuse' "$desktop" || fail "desktop entry name"
grep -qx 'Categories=Game;LogicGame;' "$desktop" || fail "desktop entry categories"

man_page=$prefix/share/man/man6/quarryfuse.6.gz
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" 2>&1 > "$tmp/man.txt") || fail "man"
[ -z "$warnings" ] || fail "man page warnings: $warnings"
for section in NAME SYNOPSIS DESCRIPTION "HOW TO PLAY" "EXIT STATUS" ENVIRONMENT FILES; do
   grep -q "^$section" "$tmp/man.txt" || fail "man page has no $section"
done

(cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -B "$tmp/deb" > /dev/null)
deb=$(ls "$tmp"/deb/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -c "$deb" | tee "$tmp/contents"
for f in "${files[@]}"; do
   grep -q " ./usr/$f\$" "$tmp/contents" || fail "the package lacks /usr/$f"
done
# The packaged launcher names the program and configuration where the
# package puts them, not where it was staged.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/games/quarryfuse > "$tmp/launcher"
grep -qx "game='/usr/lib/games/quarryfuse/quarryfuse'" "$tmp/launcher" || fail "packaged launcher's program"
grep -qx "config_dir='/usr/share/games/quarryfuse'" "$tmp/launcher" || fail "packaged launcher's configuration"
dpkg-deb -f "$deb" Depends | grep -q 'liballegro4.4' || fail "no dependency on liballegro4.4"
lintian --fail-on error "$deb" || fail "lintian"

if [ "$failures" != 0 ]; then
   echo "$failures install checks failed"
   exit 1
fi
echo "every install check passed"
