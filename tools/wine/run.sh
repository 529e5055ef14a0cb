#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix (ctest's emulator).
#
# Wine now and then cannot set up a new process: at its very start the address
# that Windows keeps for the shared user data is taken already. None of the
# program ran then, so it is run again; Wine's line for that case is turned on
# to tell it from a program that failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/win64/wine-prefix}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
export WINEDEBUG=${WINEDEBUG:--all},err+virtual
"$root/tools/wine/prefix.sh" ensure "$WINEPREFIX"

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for attempt in 1 2 3; do
  status=0
  # Standard error goes through tee to the file as well; pipefail keeps Wine's status.
  { wine "$@" 2>&1 1>&3 3>&- | tee "$errors" >&2; } 3>&1 || status=$?
  if [ "$attempt" = 3 ] || ! grep -q '^err:virtual:[a-z_]* wine: failed to map the shared user data' "$errors"; then
    exit "$status"
  fi
  echo "Wine could not set up the process; running it again" >&2
done
