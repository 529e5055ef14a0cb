#!/usr/bin/env bash
# Manages a Wine prefix of the project's own.
#   prefix.sh fresh DIR     make DIR a new, initialised prefix (any old one is removed)
#   prefix.sh ensure DIR    initialise DIR only when it is not yet a prefix
#   prefix.sh shutdown DIR  end every process of the prefix
# A new prefix is a copy of a pristine one kept beside it (wine-template/),
# made once for each Wine version: initialising takes Wine some 15 s, copying
# about one.
set -euo pipefail
action=$1 dir=$2
export WINEPREFIX=$dir WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
template=$(dirname "$dir")/wine-template

initialise() {
  mkdir -p "$1"
  WINEPREFIX=$1 wineboot -i >/dev/null 2>&1
  WINEPREFIX=$1 wineserver -w
}

# Under a lock, since the test run makes its two prefixes at the same time.
ensure_template() {
  local version
  version=$(wine --version 2>/dev/null)
  mkdir -p "$(dirname "$template")"
  exec 9>"$template.lock"
  flock 9
  if [ "$(cat "$template/.made-by" 2>/dev/null)" != "$version" ]; then
    rm -rf "$template"
    initialise "$template"
    echo "$version" >"$template/.made-by"
  fi
  flock -u 9
}

make_prefix() {
  ensure_template
  rm -rf "$dir"
  cp -a "$template" "$dir"
  rm "$dir/.made-by"
}

case $action in
  fresh)
    wineserver -k 2>/dev/null || true
    make_prefix ;;
  ensure)
    [ -f "$dir/system.reg" ] || make_prefix ;;
  shutdown)
    wineserver -k 2>/dev/null || true ;;
  *) echo "usage: $0 fresh|ensure|shutdown DIR" >&2; exit 2 ;;
esac
