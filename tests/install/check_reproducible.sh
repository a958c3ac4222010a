#!/bin/bash
# check_reproducible.sh SOURCE_DIR: builds the Debian package, the ARM
# packages (arm64, armhf), the Windows game, its installer and its zip, and
# the web site twice, from two clones of the commit checked out in SOURCE_DIR, in
# folders of different names and at different times, and compares each pair
# byte for byte. On a difference it names the members and files that differ.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
if ! git -C "$source_dir" rev-parse --verify -q HEAD > /dev/null; then
   echo "not a git checkout: nothing to clone"
   exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
arm_arches=(arm64 armhf)

build_in() {
   git clone -q "$source_dir" "$1"
   (cd "$1" && scripts/package && scripts/windows && scripts/web && for arch in "${arm_arches[@]}"; do
      scripts/package --arch "$arch" || exit 1
   done) > "$1.log" 2>&1 || { cat "$1.log"; exit 1; }
   ls "$1"/build-package/*.deb
}
first=$(build_in "$tmp/one")
sleep 2  # the second build's clock reads a later second
second=$(build_in "$tmp/elsewhere/a-second-clone")

# The Windows files: the program, the installer and the zip.
windows_same=yes
for f in quarryfuse.exe "quarryfuse-$(basename "$first" | cut -d _ -f 2)-win64.exe" \
         "quarryfuse-$(basename "$first" | cut -d _ -f 2)-win64.zip"; do
   one=$tmp/one/build-windows/$f
   two=$tmp/elsewhere/a-second-clone/build-windows/$f
   sha256sum "$one" "$two"
   if ! cmp -s "$one" "$two"; then
      echo "FAIL: the two builds of $f differ"
      cmp "$one" "$two" | head -n 1 || true
      windows_same=no
   fi
done

# The ARM packages, each against a sysroot that its clone fetched.
arm_same=yes
for arch in "${arm_arches[@]}"; do
   one=$(ls "$tmp"/one/build-package-"$arch"/*.deb)
   two=$(ls "$tmp"/elsewhere/a-second-clone/build-package-"$arch"/*.deb)
   sha256sum "$one" "$two"
   cmp -s "$one" "$two" || { echo "FAIL: the two $arch packages differ"; arm_same=no; }
done

# The web site, every file of it.
web_same=yes
if ! diff -r "$tmp/one/build-web/site" "$tmp/elsewhere/a-second-clone/build-web/site"; then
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
for deb in "$first" "$second"; do
   mkdir -p "$deb.x" && (cd "$deb.x" && ar x "$deb")
done
for member in $(ls "$first.x"); do
   cmp -s "$first.x/$member" "$second.x/$member" || echo "member differs: $member"
done
for deb in "$first" "$second"; do
   dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time > "$deb.list"
   mkdir -p "$deb.files" && dpkg-deb -x "$deb" "$deb.files"
   dpkg-deb -e "$deb" "$deb.files/DEBIAN"
done
diff "$first.list" "$second.list" | sed 's/^/listing: /' || true
diff -rq "$first.files" "$second.files" | sed 's/^/contents: /' || true
exit 1
