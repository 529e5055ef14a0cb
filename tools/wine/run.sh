#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix (ctest's emulator).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/win64/wine-prefix}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
export WINEDEBUG=${WINEDEBUG:--all}
"$root/tools/wine/prefix.sh" ensure "$WINEPREFIX"
exec wine "$@"
