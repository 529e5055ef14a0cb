"""Reads the configuration files found on this machine with the program's
readers and with each format's reference reader, and prints where they
differ: in verdict (read or refused) or, when both read a file, in the values
read, with counts per format. It depends on what the machine has installed,
so it is not a test; the differences by design are in
tests/differential/README.md and the corpus's NAME.differs notes.

Files are found by extension under the roots given (default /usr, where
packages put theirs), at most --limit per format spread over the sorted
list, none larger than --max-bytes. The program's side is the native build's
program_reader (cmake --build --preset native --target program_reader); the
references are those of tools/differential/regenerate.sh, which installs
them, plus Python's json and tomllib.

    python3 tools/differential/sweep_real_files.py [--limit N] [ROOT...]
"""
import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import tomllib

import dotenv_reference
import ini_reference
import yaml_reference
from corpus_rendering import decode, render_tree

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
PROGRAM_READER = ROOT / "build" / "native" / "program_reader"


def text_of(path):
    with open(path, "rb") as f:
        return decode(f.read())


def refusal(error):
    return "error: " + " ".join(str(error).split()) + "\n"


def json_reading(path):
    # The program reads every JSON number as floating point, however written.
    try:
        return render_tree(json.loads(text_of(path), parse_int=float))
    except ValueError as error:
        return refusal(error)


def toml_reading(path):
    try:
        return render_tree(tomllib.loads(text_of(path)))
    except tomllib.TOMLDecodeError as error:
        return refusal(error)


# name, extensions found, how the reference reads a file: a Python function,
# or the corpus extension under which regenerate.sh's reference reads a copy.
FORMATS = [
    ("properties", (".properties",), ".properties"),
    ("hcl", (".hcl", ".tfvars"), ".hcl"),
    ("ini", (".ini", ".cfg"), ini_reference.render),
    ("dotenv", (".env",), dotenv_reference.render),
    ("yaml", (".yaml", ".yml"), yaml_reference.render),
    ("json", (".json",), json_reading),
    ("toml", (".toml",), toml_reading),
]


def find_files(roots, extensions, limit, max_bytes):
    found = []
    for root in roots:
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(folder, d))]
            for name in files:
                path = os.path.join(folder, name)
                if not name.endswith(extensions) or os.path.islink(path) or not os.path.isfile(path):
                    continue
                if os.path.getsize(path) <= max_bytes:
                    found.append(path)
    found.sort()
    if len(found) <= limit:
        return found
    step = len(found) / limit
    return [found[int(i * step)] for i in range(limit)]


def program_readings(paths):
    """The program's reading of each file, from program_reader's "== FILE" blocks."""
    readings = {}
    for start in range(0, len(paths), 50):
        batch = paths[start:start + 50]
        output = subprocess.run([str(PROGRAM_READER), *batch], capture_output=True, check=True,
                                timeout=600).stdout.decode("utf-8", "surrogateescape")
        current = None
        for line in output.splitlines(keepends=True):
            if line.startswith("== ") and line[3:].rstrip("\n") in batch:
                current = line[3:].rstrip("\n")
                readings[current] = ""
            else:
                readings[current] += line
    return [readings[p] for p in paths]


def reference_readings(format_name, reference, paths, work):
    """The reference's reading of each file: in process, or through copies
    laid out as the corpus for regenerate.sh."""
    if callable(reference):
        return [reference(p) for p in paths]
    folder = work / format_name
    folder.mkdir(parents=True)
    copies = []
    for i, path in enumerate(paths):
        copy = folder / f"{i:05d}{reference}"
        shutil.copyfile(path, copy)
        copies.append(copy)
    subprocess.run([str(HERE / "regenerate.sh"), format_name], check=True, stdout=subprocess.DEVNULL,
                   env={**os.environ, "DIFFERENTIAL_CORPUS": str(work)})
    return [copy.with_suffix(".expected").read_text(encoding="utf-8") for copy in copies]


def copies_for_program(format_name, reference, paths, work):
    """The files the program reads: the originals, or the reference's copies,
    so both read the same bytes under the same extension."""
    if callable(reference):
        return paths
    return [str(work / format_name / f"{i:05d}{reference}") for i in range(len(paths))]


def first_difference(program, reference):
    """The two readings from a little before the first character where they part."""
    at = next((i for i, (a, b) in enumerate(zip(program, reference)) if a != b), min(len(program), len(reference)))
    start = max(0, program.rfind("\n", 0, at) + 1, at - 60)
    return program[start:] or "(nothing more)", reference[start:] or "(nothing more)"


def clipped(text, width=160):
    text = text.rstrip("\n").replace("\n", " | ")
    return text if len(text) <= width else text[:width] + "..."


def sweep(format_name, extensions, reference, args, work):
    paths = find_files(args.roots, extensions, args.limit, args.max_bytes)
    references = reference_readings(format_name, reference, paths, work)
    programs = program_readings(copies_for_program(format_name, reference, paths, work))
    counts = {"read alike": 0, "refused by both": 0, "values differ": 0,
              "program refuses, reference reads": 0, "program reads, reference refuses": 0}
    details = []
    for path, program, theirs in zip(paths, programs, references):
        program_refuses, reference_refuses = program.startswith("error:"), theirs.startswith("error:")
        if program_refuses and reference_refuses:
            counts["refused by both"] += 1
        elif program_refuses:
            counts["program refuses, reference reads"] += 1
            details.append((path, "program refuses", program, "reference reads", theirs))
        elif reference_refuses:
            counts["program reads, reference refuses"] += 1
            details.append((path, "program reads", program, "reference refuses", theirs))
        elif program == theirs:
            counts["read alike"] += 1
        else:
            counts["values differ"] += 1
            mine, their_line = first_difference(program, theirs)
            details.append((path, "program", mine, "reference", their_line))
    print(f"{format_name}: {len(paths)} files: " + ", ".join(f"{n} {what}" for what, n in counts.items()))
    for path, my_label, mine, their_label, theirs in details:
        print(f"  {path}\n    {my_label}: {clipped(mine)}\n    {their_label}: {clipped(theirs)}")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("roots", nargs="*", default=["/usr"])
    parser.add_argument("--limit", type=int, default=300, help="files per format at most")
    parser.add_argument("--max-bytes", type=int, default=1 << 20)
    parser.add_argument("--formats", default=",".join(f[0] for f in FORMATS))
    args = parser.parse_args()
    if not PROGRAM_READER.exists():
        sys.exit(f"sweep: build {PROGRAM_READER.name} first: cmake --build --preset native --target program_reader")
    wanted = args.formats.split(",")
    with tempfile.TemporaryDirectory(prefix="sweep-") as work:
        for format_name, extensions, reference in FORMATS:
            if format_name in wanted:
                sweep(format_name, extensions, reference, args, pathlib.Path(work))


if __name__ == "__main__":
    main()
