"""Packs the release zip and writes SHA256SUMS beside it.
    pack.py ZIP FOLDER PRODUCT_VERSION EPOCH BIN_DIR TEXT...
The zip holds one folder, FOLDER: trellium.exe and trellium.pdb from BIN_DIR,
THIRD-PARTY-NOTICES.txt that the build wrote there, the SBOM made from the
build's component list, and the TEXT files with Windows line ends; in them
"trellium-<version>-windows-x64" reads FOLDER, so the paths README.txt gives
are those of this very zip. Every entry carries EPOCH as its time, so the same
commit packs the same bytes anywhere."""
import hashlib
import json
import os
import sys
import time
import zipfile
from pathlib import Path

from sbom import sbom

SBOM_NAME = "trellium.spdx.json"


def entry(folder, name, stamp):
    info = zipfile.ZipInfo(f"{folder}/{name}", stamp)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 0
    info.external_attr = 0
    return info


FOLDER_PLACEHOLDER = b"trellium-<version>-windows-x64"


def windows_lines(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main():
    zip_path, folder, product_version, epoch, bin_dir, *texts = sys.argv[1:]
    zip_path, bin_dir, epoch = Path(zip_path), Path(bin_dir), int(epoch)
    # Zip times hold no zone and start in 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    programs = {name: (bin_dir / name).read_bytes() for name in ("trellium.exe", "trellium.pdb")}
    components = json.loads((bin_dir / "third-party-components.json").read_text())
    contents = dict(programs)
    contents[SBOM_NAME] = sbom(product_version, epoch, programs, components).encode("utf-8")
    for text in [bin_dir / "THIRD-PARTY-NOTICES.txt", *map(Path, texts)]:
        contents[text.name] = windows_lines(text.read_bytes()).replace(FOLDER_PLACEHOLDER, folder.encode())

    partial = zip_path.with_name(zip_path.name + ".partial")
    with zipfile.ZipFile(partial, "w") as archive:
        for name, data in contents.items():
            archive.writestr(entry(folder, name, stamp), data)
    os.replace(partial, zip_path)

    sums = zip_path.with_name("SHA256SUMS")
    digest = hashlib.sha256(zip_path.read_bytes()).hexdigest()
    sums.with_name("SHA256SUMS.partial").write_text(f"{digest}  {zip_path.name}\n")
    os.replace(sums.with_name("SHA256SUMS.partial"), sums)


if __name__ == "__main__":
    main()
