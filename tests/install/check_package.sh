#!/bin/bash
# check_package.sh DEB VERSION ID: the Debian package of the game, for this
# machine or cross-built for ARM, holds every installed file, names its
# version and the X libraries of the Allegro linked into it, has nothing
# for lintian to say and is hardened as far as its architecture allows.
set -euo pipefail
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
version=$2
id=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
. "$(dirname "$0")/installed_files.sh"

arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
[ "$(basename "$deb")" = "quarryfuse_${version}_$arch.deb" ] || fail "package name $(basename "$deb")"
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
# The library is linked in: the package asks for X's, not Allegro's.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libx11-6' || fail "no dependency on libx11-6"
! echo "$depends" | grep -q 'liballegro' || fail "a dependency on Allegro's package"
# Nothing at all from lintian, not even its notes.
lintian --pedantic --display-info "$deb" > "$tmp/lintian" 2> /dev/null || fail "lintian failed"
if grep -E '^[A-Z]: ' "$tmp/lintian"; then
   fail "lintian has something to say"
fi

# Hardened as Debian's own builds are.
mkdir "$tmp/unpacked"
dpkg-deb -x "$deb" "$tmp/unpacked"
program=$tmp/unpacked/usr/lib/games/quarryfuse/quarryfuse
# The program is for the package's architecture: its ELF machine is the
# one of that architecture's GNU triplet.
triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2> /dev/null)
readelf -h "$program" | grep -q "Machine: *$(case "$arch" in
   amd64) echo 'Advanced Micro Devices X86-64' ;;
   arm64) echo AArch64 ;;
   armhf) echo ARM ;;
   *) echo "unknown $arch" ;;
esac)\$" || fail "the program is not for $arch: $(readelf -h "$program" | grep Machine)"
hardening-check "$program" | tee "$tmp/hardening" || true
for line in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
            "Read-only relocations" "Immediate binding"; do
   grep -q "^ $line: yes" "$tmp/hardening" || fail "hardening: $line"
done
# Stack clash probes only show in functions with large frames, which the
# game has none of.
grep -Eq '^ Stack clash protection: (yes|unknown)' "$tmp/hardening" || fail "stack clash protection"
# Control-flow protection, where the architecture has it, in the game's own
# code: landing pads on x86, pointer authentication on arm64. The mark
# that hardening-check reads is x86's alone, and kept only when every
# object linked in carries it; where the C library's start file does not,
# as on Debian 12, no program can have it.
"$triplet-objdump" -d "$program" > "$tmp/code"
case "$arch" in
   amd64)
      if readelf -n "$(gcc -print-file-name=Scrt1.o)" | grep -q 'x86 feature: IBT, SHSTK'; then
         grep -q '^ Control flow integrity: yes' "$tmp/hardening" || fail "control flow integrity"
      fi
      grep -q endbr64 "$tmp/code" || fail "no control-flow landing pads in the game's code" ;;
   arm64)
      grep -q paciasp "$tmp/code" || fail "no pointer authentication in the game's code" ;;
esac

if [ "$failures" != 0 ]; then
   echo "$failures package checks failed"
   exit 1
fi
echo "every package check passed"
