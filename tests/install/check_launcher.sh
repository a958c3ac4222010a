#!/bin/bash
# check_launcher.sh BUILD_DIR: the installed launcher's choice of
# configuration, case by case, with the program behind it replaced by a
# stand-in that reports what it was given. The prefix's name is full of
# shell syntax: nothing in it may run.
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
echo "ALLEGRO=${ALLEGRO-unset} args=$*"
echo "a message of the program's" >&2
exit 7
STUB

system_file=""
for f in /etc/allegro.cfg /etc/allegrorc; do
   [ -f "$f" ] && system_file=$f
done
# With a system-wide file the player's system has chosen: nothing is set.
default="ALLEGRO=$ours"
[ -z "$system_file" ] || default="ALLEGRO=unset"

# case_of WHAT EXPECTED COMMAND...: runs a command that starts the
# launcher, from a home of the test's own holding FILES_IN_HOME.
case_of() {
   local what=$1 want=$2
   shift 2
   rm -rf "$tmp/home"
   mkdir "$tmp/home"
   for f in $files_in_home; do
      touch "$tmp/home/$f"
   done
   local out
   out=$(cd "$tmp" && "$@" 2> "$tmp/err") && status=0 || status=$?
   [ "$status" = 7 ] || fail "$what: status $status, not the program's 7"
   [ "$(cat "$tmp/err")" = "a message of the program's" ] || fail "$what: stderr $(cat "$tmp/err")"
   [ "$out" = "$want args=" ] || fail "$what: the program got '$out', not '$want args='"
}

files_in_home=""
base=(env -u ALLEGRO HOME="$tmp/home")
case_of "nothing of the player's" "$default" "${base[@]}" "$launcher"
case_of "ALLEGRO set" "ALLEGRO=/the/players" "${base[@]}" ALLEGRO=/the/players "$launcher"
case_of "ALLEGRO set but empty" "ALLEGRO=" "${base[@]}" ALLEGRO= "$launcher"
case_of "no HOME" "$default" env -u ALLEGRO -u HOME "$launcher"
for files_in_home in allegro.cfg .allegrorc; do
   case_of "~/$files_in_home" "ALLEGRO=unset" "${base[@]}" "$launcher"
done
files_in_home=""

# The arguments reach the program as they were given, one by one.
mkdir "$tmp/empty"
out=$(cd "$tmp" && env -u ALLEGRO HOME="$tmp/empty" "$launcher" 'a b' '$(x)' 2> /dev/null) || true
[ "$out" = "$default args=a b \$(x)" ] || fail "arguments: $out"

[ ! -e "$tmp/injected" ] && [ ! -e "$prefix/injected" ] ||
   fail "a command in the prefix's name ran"

if [ "$failures" != 0 ]; then
   echo "$failures launcher checks failed"
   exit 1
fi
echo "every launcher check passed"
