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

# Every entry carries the time of the commit built (SOURCE_DATE_EPOCH when
# set), not of the files, so the same commit packs the same bytes anywhere.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi

# Text files get Windows line ends, so every editor on the server shows them
# as written; the entries sit under one folder named like the zip.
python3 - "$out/$name.zip" "$name" "$SOURCE_DATE_EPOCH" "$bin/trellium.exe" "$bin/trellium.pdb" \
  "$root/dist/README.txt" "$root/dist/config.yaml" <<'EOF'
import os
import sys
import time
import zipfile

zip_path, folder, epoch, exe, pdb, *texts = sys.argv[1:]
partial = zip_path + ".partial"
# Zip times hold no zone and start in 1980.
stamp = time.gmtime(max(int(epoch), 315532800))[:6]


def entry(path):
    info = zipfile.ZipInfo(f"{folder}/{os.path.basename(path)}", stamp)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 0
    info.external_attr = 0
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
