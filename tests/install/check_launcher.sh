#!/bin/bash
# check_launcher.sh BUILD_DIR: the installed launcher's choice of
# configuration, case by case, with the program behind it replaced by a
# stand-in that reports what it was given. The prefix's name is full of
# shell syntax: nothing in it may run. Every case runs in a mount namespace
# of its own, where /etc is the machine's seen through an overlay that
# holds no allegro.cfg or allegrorc but the one the case makes; the
# machine's own /etc is only read.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix="$tmp/it's a \$(touch injected) \`touch injected\` prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
launcher=$prefix/games/quarryfuse
ours=$prefix/share/games/quarryfuse
[ -f "$ours/allegro.cfg" ] || fail "no allegro.cfg in $ours"
cat > "$prefix/lib/games/quarryfuse/quarryfuse" <<'STUB'
#!/bin/sh
echo "ALLEGRO=${ALLEGRO-unset}"
echo "$# arguments"
for arg in "$@"; do
   echo "[$arg]"
done
echo "a message of the program's" >&2
exit 7
STUB

# As root a mount namespace is enough; anyone else first maps themselves to
# root in a user namespace of their own.
namespace=(unshare --mount --propagation private)
[ "$(id -u)" = 0 ] || namespace=(unshare --user --map-root-user --mount --propagation private)
mkdir "$tmp/etc"

# with_etc FILE COMMAND...: runs COMMAND where /etc holds the machine's
# files less the library's two, and FILE of them if one is named. The
# overlay's own files live on a memory file system mounted in the
# namespace, so nothing outside it ever sees them.
with_etc() {
   "${namespace[@]}" sh -c '
      set -e
      file=$1 scratch=$2
      shift 2
      mount -t tmpfs tmpfs "$scratch"
      mkdir "$scratch/upper" "$scratch/work"
      mount -t overlay overlay \
         -o "lowerdir=/etc,upperdir=$scratch/upper,workdir=$scratch/work" /etc
      rm -f /etc/allegro.cfg /etc/allegrorc
      [ -z "$file" ] || echo "[graphics]" > "/etc/$file"
      exec "$@"' sh "$1" "$tmp/etc" "${@:2}"
}
# machines_own: the machine's own two files, as they stand, or their lack.
machines_own() { ls -l --time-style=full-iso /etc/allegro.cfg /etc/allegrorc 2>&1 || true; }
machines_before=$(machines_own)
if ! error=$(with_etc allegrorc test -f /etc/allegrorc 2>&1); then
   echo "FAIL: no /etc of the test's own in a private mount namespace: $error"
   exit 1
fi

home=$tmp/home

# case_of WHAT SYSTEM_FILE HOME_FILE WANT ENV...: the launcher, started by
# env with ENV where /etc holds SYSTEM_FILE and the test's home HOME_FILE
# (each if one is named), hands the program ALLEGRO=WANT and no argument.
case_of() {
   local what=$1 system_file=$2 home_file=$3 want=$4
   shift 4
   rm -rf "$home"
   mkdir "$home"
   [ -z "$home_file" ] || touch "$home/$home_file"
   local out status
   out=$(cd "$tmp" && with_etc "$system_file" env "$@" "$launcher" 2> "$tmp/err") &&
      status=0 || status=$?
   [ "$status" = 7 ] || fail "$what: status $status, not the program's 7"
   [ "$(cat "$tmp/err")" = "a message of the program's" ] || fail "$what: stderr $(cat "$tmp/err")"
   [ "$out" = "ALLEGRO=$want"$'\n'"0 arguments" ] ||
      fail "$what: the program got '${out//$'\n'/ }', not 'ALLEGRO=$want 0 arguments'"
}

# With a file of the player's or the system's, which the library reads by
# itself, nothing is set.
player=(-u ALLEGRO HOME="$home")
case_of "nothing of the player's" "" "" "$ours" "${player[@]}"
case_of "no HOME" "" "" "$ours" -u ALLEGRO -u HOME
case_of "ALLEGRO set" "" "" /the/players HOME="$home" ALLEGRO=/the/players
case_of "ALLEGRO set but empty" "" "" "" HOME="$home" ALLEGRO=
case_of "~/allegro.cfg" "" allegro.cfg unset "${player[@]}"
case_of "~/.allegrorc" "" .allegrorc unset "${player[@]}"
case_of "/etc/allegro.cfg" allegro.cfg "" unset "${player[@]}"
case_of "/etc/allegrorc" allegrorc "" unset "${player[@]}"
case_of "/etc/allegrorc and no HOME" allegrorc "" unset -u ALLEGRO -u HOME
case_of "/etc/allegro.cfg and ALLEGRO set" allegro.cfg "" /the/players HOME="$home" \
   ALLEGRO=/the/players

# The arguments reach the program as they were given, one by one: none
# split, lost or expanded.
args=('a b' '' '*' ' padded ' 'x*y' '$(touch injected)')
want="ALLEGRO=$ours"$'\n'"${#args[@]} arguments"
for arg in "${args[@]}"; do
   want+=$'\n'"[$arg]"
done
rm -rf "$home"
mkdir "$home"
out=$(cd "$tmp" && with_etc "" env "${player[@]}" "$launcher" "${args[@]}" 2> /dev/null) || true
[ "$out" = "$want" ] || fail "arguments: the program got '${out//$'\n'/ }', not '${want//$'\n'/ }'"

[ ! -e "$tmp/injected" ] && [ ! -e "$prefix/injected" ] ||
   fail "a command in the prefix's name ran"
[ "$(machines_own)" = "$machines_before" ] || fail "the machine's own /etc changed"

if [ "$failures" != 0 ]; then
   echo "$failures launcher checks failed"
   exit 1
fi
echo "every launcher check passed"
