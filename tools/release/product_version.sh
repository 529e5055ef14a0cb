#!/usr/bin/env bash
# Prints the product version: the project's version and the commit built,
# as 0.1.0+g<12 hex digits>. The commit comes from TRELLIUM_COMMIT when set
# (a tree without git), else from git; without either it reads +unknown, so a
# build is still reproducible but says it cannot name its source.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(head -n 1 "$root/VERSION")
commit=${TRELLIUM_COMMIT:-$(git -C "$root" rev-parse --short=12 HEAD 2>/dev/null || true)}
if [ -n "$commit" ]; then
  echo "$version+g$commit"
else
  echo "$version+unknown"
fi
