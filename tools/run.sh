#!/usr/bin/env bash
# Runs the release build's trellium.exe under Wine with the given arguments,
# as `make run ARGS=...` does: from a folder of its own, build/release/run/,
# which holds a copy of the program, its symbols and the stand-in engine, in a
# prefix of its own, build/release/run-prefix/. No test rebuilds either, so
# what one run does (such as -service install, which registers the folder it
# runs in) is still there for the next.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/release/bin
folder=$root/build/release/run
mkdir -p "$folder"
for file in trellium.exe trellium.pdb libtolvane.dll; do
  cmp -s "$bin/$file" "$folder/$file" || cp "$bin/$file" "$folder/$file"
done
cd "$folder"
export WINEPREFIX=$root/build/release/run-prefix
exec "$root/tools/wine/run.sh" "$folder/trellium.exe" "$@"
