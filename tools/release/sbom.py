"""The release's SPDX 2.3 document: trellium.exe, trellium.pdb and the
installer package with their checksums, and every component linked into the exe with its version, supplier,
licence and the Debian package it came from. Made from the build's component
list (notices.py) and the files themselves; it holds no time but the commit's,
so one commit gives the same bytes."""
import hashlib
import json
import re
import time
from urllib.parse import quote

OWN_PACKAGE = "SPDXRef-Package-Trellium"


def _spdx_id(kind, name):
    return f"SPDXRef-{kind}-" + re.sub(r"[^A-Za-z0-9.-]+", "-", name).strip("-")


def _checksums(data):
    return [{"algorithm": "SHA1", "checksumValue": hashlib.sha1(data).hexdigest()},
            {"algorithm": "SHA256", "checksumValue": hashlib.sha256(data).hexdigest()}]


def _component(entry):
    source = quote(entry["source"], safe="")
    purl = f"pkg:deb/debian/{source}@{quote(entry['source_version'], safe='')}?arch=source"
    package = {
        "name": entry["name"],
        "SPDXID": _spdx_id("Package", entry["name"]),
        "versionInfo": entry["version"],
        "supplier": "Organization: Debian",
        "originator": entry["originator"],
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "sourceInfo": f"built from Debian source package {entry['source']} {entry['source_version']}, "
                      f"installed as {entry['package']} {entry['package_version']}",
        "licenseConcluded": entry["license"],
        "licenseDeclared": entry["license"],
        "copyrightText": "NOASSERTION",
        "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                          "referenceLocator": purl}],
    }
    if entry["homepage"]:
        package["homepage"] = entry["homepage"]
    return package


def sbom(product_version, epoch, files, components):
    """`files` maps names in the release (trellium.exe, trellium.pdb, the
    installer package) to their bytes; `components` is notices.py's list."""
    exe_sha256 = hashlib.sha256(files["trellium.exe"]).hexdigest()
    own = {
        "name": "Trellium",
        "SPDXID": OWN_PACKAGE,
        "versionInfo": product_version,
        "supplier": "Organization: The Trellium authors",
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "licenseConcluded": "MIT",
        "licenseDeclared": "MIT",
        "copyrightText": "Copyright (c) The Trellium authors",
        "primaryPackagePurpose": "APPLICATION",
    }
    spdx_files = [{"fileName": f"./{name}", "SPDXID": _spdx_id("File", name),
                   "fileTypes": ["ARCHIVE" if name.endswith(".msi") else "BINARY"],
                   "checksums": _checksums(data), "licenseConcluded": "NOASSERTION",
                   "copyrightText": "NOASSERTION"} for name, data in sorted(files.items())]
    packages = [own] + [_component(entry) for entry in components]
    relationships = [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                      "relatedSpdxElement": OWN_PACKAGE}]
    relationships += [{"spdxElementId": OWN_PACKAGE, "relationshipType": "CONTAINS",
                       "relatedSpdxElement": f["SPDXID"]} for f in spdx_files]
    relationships += [{"spdxElementId": _spdx_id("File", "trellium.exe"), "relationshipType": "STATIC_LINK",
                       "relatedSpdxElement": p["SPDXID"]} for p in packages[1:]]
    # A licence without an SPDX identifier is named LicenseRef-... and its
    # text is the notice of the component that names it.
    extracted = {}
    for entry in components:
        for ref in re.findall(r"LicenseRef-[A-Za-z0-9.-]+", entry["license"]):
            extracted.setdefault(ref, {"licenseId": ref, "name": ref.removeprefix("LicenseRef-"),
                                       "extractedText": entry["notice"]})
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"trellium-{product_version}-windows-x64",
        "documentNamespace": f"urn:trellium:spdx:{product_version}:{exe_sha256}",
        "creationInfo": {
            "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
            "creators": ["Organization: The Trellium authors", f"Tool: trellium-dist-{product_version}"],
        },
        "packages": packages,
        "files": spdx_files,
        "relationships": relationships,
    }
    if extracted:
        document["hasExtractedLicensingInfos"] = list(extracted.values())
    return json.dumps(document, indent=2, ensure_ascii=False) + "\n"
