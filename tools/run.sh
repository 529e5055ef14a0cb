#!/usr/bin/env bash
# Runs the release build of trellium.exe under Wine with the given arguments, from the
# folder that holds it, in the project's prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/release/bin
cd "$bin"
exec "$root/tools/wine/run.sh" "$bin/trellium.exe" "$@"
