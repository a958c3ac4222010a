#!/bin/bash
# check_reproducible.sh SOURCE_DIR: builds the Debian package, the ARM
# packages (arm64, armhf), the Windows game, its installer and its zip, and
# the web site twice, in folders of different names and at different times,
# and compares each pair byte for byte. On a difference it names the members
# and files that differ.
# When SOURCE_DIR holds exactly its commit, its own build folders, which
# the README's test command builds before the tests, are the first build,
# brought up to date by the same commands (they redo nothing that is
# current), and a clone elsewhere is the second: each output is built once
# more, not twice. Otherwise two clones of the commit are built.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
if ! git -C "$source_dir" rev-parse --verify -q HEAD > /dev/null; then
   echo "not a git checkout: nothing to clone"
   exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
arm_arches=(arm64 armhf)
version=$(sed -n 's/^project(quarryfuse VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

deb=build-package/quarryfuse_${version}_$(dpkg --print-architecture).deb

# build_all [--tests]: every output, built in the current folder; --tests
# as the README's test command builds the Windows and ARM builds.
build_all() {
   scripts/package && scripts/windows "$@" && scripts/web && for arch in "${arm_arches[@]}"; do
      scripts/package --arch "$arch" "$@" || exit 1
   done
}

# build_in DIR: a clone of the commit in DIR, every output built there.
build_in() {
   git clone -q "$source_dir" "$1"
   (cd "$1" && build_all) > "$1.log" 2>&1 || { cat "$1.log"; exit 1; }
}

# refresh_here: this tree's outputs, as the README's test command builds them.
refresh_here() {
   (cd "$source_dir" && build_all --tests) > "$tmp/here.log" 2>&1 || { cat "$tmp/here.log"; exit 1; }
}

if [ -z "$(git -C "$source_dir" status --porcelain)" ]; then
   echo "the first build: this tree's own build folders"
   refresh_here
   one=$source_dir
else
   one=$tmp/one
   build_in "$one"
   # The second build starts once the clock reads a later second.
   built=$(date +%s)
   while [ "$(date +%s)" -le "$built" ]; do
      sleep 0.1
   done
fi
two=$tmp/elsewhere/a-second-clone
build_in "$two"
first=$one/$deb
second=$two/$deb

# The Windows files: the program, the installer and the zip.
windows_same=yes
for f in quarryfuse.exe "quarryfuse-$version-win64.exe" "quarryfuse-$version-win64.zip"; do
   sha256sum "$one/build-windows/$f" "$two/build-windows/$f"
   if ! cmp -s "$one/build-windows/$f" "$two/build-windows/$f"; then
      echo "FAIL: the two builds of $f differ"
      cmp "$one/build-windows/$f" "$two/build-windows/$f" | head -n 1 || true
      windows_same=no
   fi
done

# The ARM packages, each against a sysroot that its clone fetched.
arm_same=yes
for arch in "${arm_arches[@]}"; do
   arm_deb=build-package-$arch/quarryfuse_${version}_$arch.deb
   sha256sum "$one/$arm_deb" "$two/$arm_deb"
   cmp -s "$one/$arm_deb" "$two/$arm_deb" || { echo "FAIL: the two $arch packages differ"; arm_same=no; }
done

# The web site, every file of it.
web_same=yes
if ! diff -r "$one/build-web/site" "$two/build-web/site"; then
   echo "FAIL: the two web sites differ"
   web_same=no
fi

sha256sum "$first" "$second"
if cmp -s "$first" "$second"; then
   echo "the two packages are the same"
   [ "$windows_same" = yes ] && echo "the two Windows builds are the same" &&
      [ "$arm_same" = yes ] && echo "the two ARM builds are the same" &&
      [ "$web_same" = yes ] && echo "the two web sites are the same" && exit 0
   exit 1
fi

echo "FAIL: the two packages differ"
# Which archive members, then which files in them.
for n in 1 2; do
   package=$first; [ "$n" = 1 ] || package=$second
   mkdir -p "$tmp/$n/x" "$tmp/$n/files" && (cd "$tmp/$n/x" && ar x "$package")
   dpkg-deb --fsys-tarfile "$package" | tar -tv --full-time > "$tmp/$n/list"
   dpkg-deb -x "$package" "$tmp/$n/files" && dpkg-deb -e "$package" "$tmp/$n/files/DEBIAN"
done
for member in $(ls "$tmp/1/x"); do
   cmp -s "$tmp/1/x/$member" "$tmp/2/x/$member" || echo "member differs: $member"
done
diff "$tmp/1/list" "$tmp/2/list" | sed 's/^/listing: /' || true
diff -rq "$tmp/1/files" "$tmp/2/files" | sed 's/^/contents: /' || true
exit 1
