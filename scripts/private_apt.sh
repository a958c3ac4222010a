# private_apt.sh: apt-get on a source list and state of our own, holding the
# machine's configured archives, for the builds that fetch Debian packages
# they do not install (scripts/windows, scripts/sysroot). The machine's own
# apt configuration is read, never changed. Sourced, not run.

# private_apt_sources DIR TYPE: a fresh private state in DIR, its sources
# each archive entry of the machine's made into an entry of TYPE (deb or
# deb-src).
private_apt_sources() {
   rm -rf "$1"
   mkdir -p "$1/sources.list.d" "$1/lists/partial" "$1/cache"
   : > "$1/sources.list"
   for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$list" ] || continue
      sed -n "s/^[[:space:]]*deb[[:space:]]/$2 /p" "$list" >> "$1/sources.list"
   done
   for sources in /etc/apt/sources.list.d/*.sources; do
      [ -f "$sources" ] || continue
      sed "s/^Types:.*/Types: $2/" "$sources" > "$1/sources.list.d/$(basename "$sources")"
   done
}

# apt_private DIR ARGS...: apt-get on the private state in DIR.
apt_private() {
   state=$1
   shift
   apt-get -o Dir::Etc::SourceList="$state/sources.list" \
      -o Dir::Etc::SourceParts="$state/sources.list.d" \
      -o Dir::State::Lists="$state/lists" \
      -o Dir::Cache="$state/cache" \
      -o APT::Sandbox::User="$(id -un)" "$@"
}
