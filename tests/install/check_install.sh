#!/bin/bash
# check_install.sh BUILD_DIR SOURCE_DIR ID VERSION: installs the game into a
# temporary prefix and checks that every file is where a desktop and a
# software centre look for it, that the desktop entry, the metadata and the
# manual page are clean and name VERSION, and that the Debian package, built
# as scripts/package builds it, holds the same files, is hardened and has
# nothing for lintian to say (check_package.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
id=$3
version=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null

. "$source_dir/tests/install/installed_files.sh"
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

desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Name=Quarryfuse' "$desktop" || fail "desktop entry name"
grep -qx 'Categories=Game;LogicGame;' "$desktop" || fail "desktop entry categories"

man_page=$prefix/share/man/man6/quarryfuse.6.gz
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" 2>&1 > "$tmp/man.txt") || fail "man"
[ -z "$warnings" ] || fail "man page warnings: $warnings"
for section in NAME SYNOPSIS DESCRIPTION "HOW TO PLAY" "EXIT STATUS" ENVIRONMENT FILES; do
   grep -q "^$section" "$tmp/man.txt" || fail "man page has no $section"
done

metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" > "$tmp/appstream" 2>&1 || fail "appstreamcli validate"
grep -E '^[EW]:' "$tmp/appstream" && fail "appstreamcli has errors or warnings"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
   fail "the metadata does not launch $id.desktop"
# A software centre files the game by the metadata's categories, a menu by
# the desktop entry's: the same ones, in any order.
desktop_categories=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' | sed '/^$/d' | sort | xargs)
metainfo_categories=$(sed -n 's|.*<category>\(.*\)</category>.*|\1|p' "$metainfo" | sort | xargs)
[ -n "$desktop_categories" ] && [ "$metainfo_categories" = "$desktop_categories" ] ||
   fail "the metadata's categories ($metainfo_categories) are not the desktop entry's" \
        "($desktop_categories)"

# One version: the project's, in every text that names one.
newest_release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$newest_release" = "$version" ] || fail "metadata's newest release $newest_release, not $version"
changelog_entry=$(zcat "$prefix/share/doc/quarryfuse/changelog.gz" | head -n 1)
[ "$changelog_entry" = "quarryfuse ($version) unstable; urgency=medium" ] ||
   fail "changelog's entry: $changelog_entry"
zcat "$man_page" | head -n 1 | grep -qF "\"Quarryfuse $version\"" || fail "manual page's header"

# The package as a distribution builds it.
"$source_dir/scripts/package" "$tmp/deb" > "$tmp/package.log" 2>&1 || {
   cat "$tmp/package.log"
   fail "scripts/package"
}
deb=$(ls "$tmp"/deb/*.deb)
bash "$source_dir/tests/install/check_package.sh" "$deb" "$version" "$id" || fail "the package's checks"

if [ "$failures" != 0 ]; then
   echo "$failures install checks failed"
   exit 1
fi
echo "every install check passed"
