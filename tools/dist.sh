#!/usr/bin/env bash
# Packs the release: the zip that a Windows administrator unpacks and installs
# (trellium.exe with its trellium.pdb, the project's licence, the third-party
# notices and the SBOM, the deployment README and the sample configuration
# under a name the program never reads), and the Windows Installer package of
# the same files for fleets (tools/release/msi.py). The engine ships separately,
# unless ENGINE_DLL names it: then the package carries it.
#   dist.sh BIN_DIR OUT_DIR   writes OUT_DIR/trellium-VERSION-windows-x64.zip, the
#                             package beside it and OUT_DIR/SHA256SUMS of both, and
#                             prints the zip's and the package's paths; VERSION is
#                             the project's, from the VERSION file
set -euo pipefail
(($# == 2)) || { echo "usage: $0 BIN_DIR OUT_DIR" >&2; exit 2; }
bin=$1 out=$2
root=$(cd "$(dirname "$0")/.." && pwd)

for file in trellium.exe trellium.pdb product-version.txt THIRD-PARTY-NOTICES.txt third-party-components.json; do
  [ -f "$bin/$file" ] || { echo "dist: no $file in $bin" >&2; exit 1; }
done
version=$(head -n 1 "$root/VERSION")
name=trellium-$version-windows-x64
mkdir -p "$out"

# Every entry carries the time of the commit built (SOURCE_DATE_EPOCH when
# set), not of the files, so the same commit packs the same bytes anywhere.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi

texts=("$root/LICENSE" "$root/dist/README.txt" "$root/dist/config.example.yaml")
package=$(python3 "$root/tools/release/msi.py" "$out" "$version" "$SOURCE_DATE_EPOCH" "$bin" "${texts[@]}" \
  ${ENGINE_DLL:+--engine "$ENGINE_DLL"})
python3 "$root/tools/release/pack.py" "$out/$name.zip" "$name" "$(cat "$bin/product-version.txt")" \
  "$SOURCE_DATE_EPOCH" "$bin" "$package" "${texts[@]}"
echo "$out/$name.zip"
echo "$package"
