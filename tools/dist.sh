#!/usr/bin/env bash
# Packs the release: the zip that a Windows administrator unpacks and installs
# (trellium.exe with its trellium.pdb, the project's licence, the third-party
# notices and the SBOM, the deployment README and the sample configuration
# under a name the program never reads), and the Windows Installer package of
# the same files for fleets (tools/release/msi.py). The engine ships separately,
# unless ENGINE_DLL names it: then the package carries it. SIGN_CERT and
# SIGN_KEY (PEM files) sign trellium.exe, the package's custom action DLL and
# the package with Authenticode, with an RFC 3161 time stamp from
# SIGN_TIMESTAMP_URL when given; SIGN_PASSWORD_FILE holds the key's passphrase.
#   dist.sh BIN_DIR OUT_DIR   writes OUT_DIR/trellium-VERSION-windows-x64.zip, the
#                             package beside it and OUT_DIR/SHA256SUMS of both, and
#                             prints the zip's and the package's paths; VERSION is
#                             the project's, from the VERSION file
set -euo pipefail
(($# == 2)) || { echo "usage: $0 BIN_DIR OUT_DIR" >&2; exit 2; }
bin=$1 out=$2
root=$(cd "$(dirname "$0")/.." && pwd)

files=(trellium.exe trellium.pdb installer_actions.dll product-version.txt THIRD-PARTY-NOTICES.txt
       third-party-components.json)
for file in "${files[@]}"; do
  [ -f "$bin/$file" ] || { echo "dist: no $file in $bin" >&2; exit 1; }
done
if [ -n "${SIGN_CERT:-}" ] || [ -n "${SIGN_KEY:-}" ]; then
  [ -f "${SIGN_CERT:-}" ] && [ -f "${SIGN_KEY:-}" ] || { echo "dist: SIGN_CERT and SIGN_KEY must both name files" >&2; exit 1; }
fi
version=$(head -n 1 "$root/VERSION")
name=trellium-$version-windows-x64
mkdir -p "$out"

# Every entry carries the time of the commit built (SOURCE_DATE_EPOCH when
# set), not of the files, so the same commit packs the same bytes anywhere.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi

# Signs IN into OUT.
sign() {
  osslsigncode sign -certs "$SIGN_CERT" -key "$SIGN_KEY" ${SIGN_PASSWORD_FILE:+-readpass "$SIGN_PASSWORD_FILE"} \
    -h sha256 -n Trellium ${SIGN_TIMESTAMP_URL:+-ts "$SIGN_TIMESTAMP_URL"} -in "$1" -out "$2" >/dev/null
}
# The build's own files stay as linked: the signed ones are packed from a copy.
if [ -n "${SIGN_CERT:-}" ]; then
  signed=$(mktemp -d)
  trap 'rm -rf "$signed"' EXIT
  for file in "${files[@]}"; do
    case $file in
      *.exe | *.dll) sign "$bin/$file" "$signed/$file" ;;
      *) cp "$bin/$file" "$signed/$file" ;;
    esac
  done
  bin=$signed
fi

texts=("$root/LICENSE" "$root/dist/README.txt" "$root/dist/config.example.yaml")
package=$(python3 "$root/tools/release/msi.py" "$out" "$version" "$SOURCE_DATE_EPOCH" "$bin" "${texts[@]}" \
  ${ENGINE_DLL:+--engine "$ENGINE_DLL"})
if [ -n "${SIGN_CERT:-}" ]; then
  sign "$package" "$package.signed"
  mv "$package.signed" "$package"
fi
python3 "$root/tools/release/pack.py" "$out/$name.zip" "$name" "$(cat "$bin/product-version.txt")" \
  "$SOURCE_DATE_EPOCH" "$bin" "$package" "${texts[@]}"
echo "$out/$name.zip"
echo "$package"
