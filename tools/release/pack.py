"""Packs the release zip and writes SHA256SUMS of it and the installer package
beside it.
    pack.py ZIP FOLDER PRODUCT_VERSION EPOCH BIN_DIR PACKAGE TEXT...
The zip holds one folder, FOLDER: trellium.exe and trellium.pdb from BIN_DIR,
THIRD-PARTY-NOTICES.txt that the build wrote there, the SBOM made from the
build's component list (listing the exe, the PDB and the installer PACKAGE),
and the TEXT files with Windows line ends; in them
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


def release_text(data, folder):
    """A text of the release as it ships: Windows line ends, and the release's
    folder name `folder` for the placeholder."""
    return windows_lines(data).replace(FOLDER_PLACEHOLDER, folder.encode())


def main():
    zip_path, folder, product_version, epoch, bin_dir, package, *texts = sys.argv[1:]
    zip_path, bin_dir, package, epoch = Path(zip_path), Path(bin_dir), Path(package), int(epoch)
    # Zip times hold no zone and start in 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    programs = {name: (bin_dir / name).read_bytes() for name in ("trellium.exe", "trellium.pdb")}
    components = json.loads((bin_dir / "third-party-components.json").read_text())
    contents = dict(programs)
    described = {**programs, package.name: package.read_bytes()}
    contents[SBOM_NAME] = sbom(product_version, epoch, described, components).encode("utf-8")
    for text in [bin_dir / "THIRD-PARTY-NOTICES.txt", *map(Path, texts)]:
        contents[text.name] = release_text(text.read_bytes(), folder)

    partial = zip_path.with_name(zip_path.name + ".partial")
    with zipfile.ZipFile(partial, "w") as archive:
        for name, data in contents.items():
            archive.writestr(entry(folder, name, stamp), data)
    os.replace(partial, zip_path)

    sums = zip_path.with_name("SHA256SUMS")
    lines = "".join(f"{hashlib.sha256(path.read_bytes()).hexdigest()}  {path.name}\n"
                    for path in sorted((zip_path, package)))
    sums.with_name("SHA256SUMS.partial").write_text(lines)
    os.replace(sums.with_name("SHA256SUMS.partial"), sums)


if __name__ == "__main__":
    main()
