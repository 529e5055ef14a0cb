#!/usr/bin/env bash
# Manages a Wine prefix of the project's own.
#   prefix.sh fresh DIR     make DIR a new, initialised prefix (any old one is removed)
#   prefix.sh ensure DIR    initialise DIR only when it is not yet a prefix
#   prefix.sh shutdown DIR  end every process of the prefix
set -euo pipefail
action=$1 dir=$2
export WINEPREFIX=$dir WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all

initialise() {
  mkdir -p "$dir"
  wineboot -i >/dev/null 2>&1
  wineserver -w
}

case $action in
  fresh)
    wineserver -k 2>/dev/null || true
    rm -rf "$dir"
    initialise ;;
  ensure)
    [ -f "$dir/system.reg" ] || initialise ;;
  shutdown)
    wineserver -k 2>/dev/null || true ;;
  *) echo "usage: $0 fresh|ensure|shutdown DIR" >&2; exit 2 ;;
esac
