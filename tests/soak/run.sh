#!/usr/bin/env bash
# Runs the soak (service_lives.py beside this script) against a build's
# binaries, in a fresh Wine prefix of its own under that build, so it neither
# needs nor disturbs the test prefixes; the prefix is shut down however the
# run ends.
#   run.sh BUILD_DIR LIVES
set -euo pipefail
build=$(realpath "$1")
lives=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$build/soak-prefix

"$root/tools/wine/prefix.sh" fresh "$prefix"
trap '"$root/tools/wine/prefix.sh" shutdown "$prefix"' EXIT
cd "$root/tests/soak"
WINEPREFIX=$prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all TRELLIUM_BIN=$build/bin \
  TRELLIUM_SOURCE=$root SOAK_CYCLES=$lives python3 service_lives.py
