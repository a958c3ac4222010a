#!/bin/bash
# check_native_intact.sh SOURCE_DIR ARCH...: the ARM builds took X's
# libraries from sysroots of their own and left the machine as it was: its
# X development package is still its own architecture's, no package of the
# ARM architectures is installed, none of them was added to dpkg, and the
# game still builds for this machine.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

native=$(dpkg --print-architecture)
dpkg-query -W -f='${Status}' "libx11-dev:$native" 2> /dev/null | grep -q "ok installed" ||
   fail "libx11-dev:$native is not installed"
for arch in "$@"; do
   installed=$(dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' 2> /dev/null |
      grep ":$arch install ok installed" || true)
   [ -z "$installed" ] || fail "packages for $arch installed: $installed"
   ! dpkg --print-foreign-architectures | grep -qx "$arch" || fail "dpkg has $arch added"
done

cmake -S "$source_dir" -B "$tmp/build" -DBUILD_TESTING=OFF > "$tmp/log" 2>&1 &&
   cmake --build "$tmp/build" -j 2 --target quarryfuse >> "$tmp/log" 2>&1 ||
   { cat "$tmp/log"; fail "the native build"; }
file "$tmp/build/quarryfuse"

if [ "$failures" != 0 ]; then
   echo "$failures checks failed"
   exit 1
fi
echo "the native build is intact"
