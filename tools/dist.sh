#!/usr/bin/env bash
# Packs the release zip that a Windows administrator unpacks and installs:
# trellium.exe (with its DWARF debug information, which call stacks need), the
# deployment README and the sample configuration. The engine ships separately.
#   dist.sh BIN_DIR OUT_DIR   writes OUT_DIR/trellium-VERSION-windows-x64.zip and
#                             prints its path; VERSION is `git describe` of the tree
set -euo pipefail
(($# == 2)) || { echo "usage: $0 BIN_DIR OUT_DIR" >&2; exit 2; }
bin=$1 out=$2
root=$(cd "$(dirname "$0")/.." && pwd)

[ -f "$bin/trellium.exe" ] || { echo "dist: no trellium.exe in $bin" >&2; exit 1; }
version=$(git -C "$root" describe --tags --always --dirty) ||
  { echo "dist: cannot tell the version: $root is no git checkout" >&2; exit 1; }
name=trellium-$version-windows-x64
mkdir -p "$out"

# Text files get Windows line ends, so every editor on the server shows them
# as written; the entries sit under one folder named like the zip.
python3 - "$out/$name.zip" "$name" "$bin/trellium.exe" "$root/dist/README.txt" "$root/dist/config.yaml" <<'EOF'
import os
import sys
import time
import zipfile

zip_path, folder, exe, *texts = sys.argv[1:]
partial = zip_path + ".partial"


def entry(path):
    info = zipfile.ZipInfo(f"{folder}/{os.path.basename(path)}", time.localtime(os.path.getmtime(path))[:6])
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


with zipfile.ZipFile(partial, "w") as archive:
    with open(exe, "rb") as f:
        archive.writestr(entry(exe), f.read())
    for text in texts:
        with open(text, "rb") as f:
            archive.writestr(entry(text), f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
os.replace(partial, zip_path)
EOF
echo "$out/$name.zip"
