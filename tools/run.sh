#!/usr/bin/env bash
# Runs the built trellium.exe under Wine with the given arguments, from the
# folder that holds it, in the project's prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/win64/bin
cd "$bin"
exec "$root/tools/wine/run.sh" "$bin/trellium.exe" "$@"
