#!/usr/bin/env bash
# Packs the release zip that a Windows administrator unpacks and installs:
# trellium.exe with its trellium.pdb, the deployment README and the sample
# configuration. The engine ships separately.
#   dist.sh BIN_DIR OUT_DIR   writes OUT_DIR/trellium-VERSION-windows-x64.zip and
#                             prints its path; VERSION is the project's, from the
#                             VERSION file that the exe's version resource shows too
set -euo pipefail
(($# == 2)) || { echo "usage: $0 BIN_DIR OUT_DIR" >&2; exit 2; }
bin=$1 out=$2
root=$(cd "$(dirname "$0")/.." && pwd)

for program in trellium.exe trellium.pdb; do
  [ -f "$bin/$program" ] || { echo "dist: no $program in $bin" >&2; exit 1; }
done
version=$(head -n 1 "$root/VERSION")
name=trellium-$version-windows-x64
mkdir -p "$out"

# Text files get Windows line ends, so every editor on the server shows them
# as written; the entries sit under one folder named like the zip.
python3 - "$out/$name.zip" "$name" "$bin/trellium.exe" "$bin/trellium.pdb" "$root/dist/README.txt" \
  "$root/dist/config.yaml" <<'EOF'
import os
import sys
import time
import zipfile

zip_path, folder, exe, pdb, *texts = sys.argv[1:]
partial = zip_path + ".partial"


def entry(path):
    info = zipfile.ZipInfo(f"{folder}/{os.path.basename(path)}", time.localtime(os.path.getmtime(path))[:6])
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


with zipfile.ZipFile(partial, "w") as archive:
    for program in (exe, pdb):
        with open(program, "rb") as f:
            archive.writestr(entry(program), f.read())
    for text in texts:
        with open(text, "rb") as f:
            archive.writestr(entry(text), f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
os.replace(partial, zip_path)
EOF
echo "$out/$name.zip"
