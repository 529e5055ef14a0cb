#!/usr/bin/env bash
# Builds one build preset with a single line of output; the build's own output
# goes to a log in its tree, shown only when the build fails.
#   build_quietly.sh BUILD_PRESET CONFIGURE_PRESET TREE
set -euo pipefail
(($# == 3)) || { echo "usage: $0 BUILD_PRESET CONFIGURE_PRESET TREE" >&2; exit 2; }
build=$1 configure=$2 tree=$3
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mkdir -p "$tree"
log=$tree/build.log
printf 'building %s ... ' "$tree"
if { [ -f "$tree/build.ninja" ] || cmake --preset "$configure"; } >"$log" 2>&1 &&
    cmake --build --preset "$build" -j "$(nproc)" >>"$log" 2>&1; then
  echo "done (log: $log)"
else
  echo "failed; its log, $log:"
  cat "$log"
  exit 1
fi
