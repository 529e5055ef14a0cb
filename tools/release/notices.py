"""Writes THIRD-PARTY-NOTICES.txt for trellium.exe, and beside it the list of
its components with their versions that the SBOM is made from. Run at build
time: each notice is taken from the copyright file of the Debian package the
component was built from, each version from dpkg.
    notices.py --yaml-cpp-source DIR --notices FILE --components FILE"""
import argparse
import json
import os
from pathlib import Path

from components import COMPONENTS, DOC, debian_package


def dep5_paragraphs(text):
    return [p for p in text.split("\n\n") if p.strip()]


def dep5_field(paragraph, name):
    """The value of a field, continuation lines included, or None."""
    lines = paragraph.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(name + ":"):
            value = [line[len(name) + 1:].strip()]
            for following in lines[i + 1:]:
                if not following[:1].isspace():
                    break
                value.append(following.strip())
            return value
    return None


def dep5_notice(text, include, exclude):
    """The Files paragraphs whose patterns start with one of `include` and none
    with one of `exclude`, then the stand-alone License paragraphs they name
    without giving the text."""
    paragraphs = dep5_paragraphs(text)
    chosen, licences = [], []
    for paragraph in paragraphs:
        patterns = dep5_field(paragraph, "Files")
        if not patterns:
            continue
        patterns = " ".join(patterns).split()
        if any(p.startswith(e) for p in patterns for e in exclude):
            continue
        if any(p == i or (i != "*" and p.startswith(i)) for p in patterns for i in include):
            chosen.append(paragraph)
            licence = dep5_field(paragraph, "License")
            if licence and len(licence) == 1:  # a name only: its text is a paragraph of its own
                licences.append(licence[0])
    for paragraph in paragraphs:
        licence = dep5_field(paragraph, "License")
        if not dep5_field(paragraph, "Files") and licence and licence[0] in licences:
            chosen.append(paragraph)
    if not chosen:
        raise ValueError(f"no paragraph of the copyright file matches {include}")
    return "\n\n".join(chosen)


def excerpt(text, first, last):
    start = text.index(first)
    return text[start:text.index(last, start) + len(last)]


def notice_of(component, yaml_cpp_source):
    copyright_file = DOC / component.package / "copyright"
    if component.name == "yaml-cpp":
        # Built from the source the setup step fetched: its own licence file.
        return (yaml_cpp_source / "LICENSE").read_text().strip(), "LICENSE of the yaml-cpp source package"
    text = copyright_file.read_text()
    if component.excerpt:
        return excerpt(text, *component.excerpt), copyright_file
    return dep5_notice(text, component.include, component.exclude), copyright_file


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--yaml-cpp-source", type=Path, required=True)
    parser.add_argument("--notices", type=Path, required=True)
    parser.add_argument("--components", type=Path, required=True)
    args = parser.parse_args()

    parts = ["Third-party notices for trellium.exe",
             "",
             "trellium.exe is statically linked with the components below. Each is listed",
             "with its version, the Debian package it was built from and its licence",
             "notice as that package states it. GCC's runtime libraries need no notice",
             "under the GCC Runtime Library Exception; its text is included for reference."]
    listed = []
    for component in COMPONENTS:
        if component.own:
            continue
        version, debian_version, source, source_version = debian_package(component.package)
        notice, origin = notice_of(component, args.yaml_cpp_source)
        heading = f"{component.name} {version}"
        parts += ["", "", "=" * 78, heading,
                  f"Licence: {component.spdx_license}",
                  f"Debian package: {component.package} {debian_version} (source {source} {source_version})",
                  f"Notice from: {origin}", "=" * 78, "", notice]
        listed.append({"name": component.name, "version": version, "license": component.spdx_license,
                       "originator": component.originator, "package": component.package,
                       "package_version": debian_version, "source": source, "source_version": source_version,
                       "homepage": component.homepage, "notice": notice})
    for path, text in ((args.notices, "\n".join(parts) + "\n"),
                       (args.components, json.dumps(listed, indent=2) + "\n")):
        partial = path.with_name(path.name + ".partial")
        partial.write_text(text)
        os.replace(partial, path)


if __name__ == "__main__":
    main()
