"""What takes the space in a Windows image linked by lld, read from the two
maps the benchmark build writes beside trellium.exe:

- lld's own map (`-Map`) lists every output section and, inside it, every
  section taken from an object file, with its size; it names an archive's
  members without the archive.
- the link.exe-style map (`-Xlink=-map:`) lists every symbol with the
  `archive:object` it came from, which tells each member's archive.
"""
import re
from collections import Counter
from dataclasses import dataclass
from pathlib import PurePosixPath

# lld's map: address, size, alignment, then the name, indented by its level:
# an output section by one space, a section of an object file by nine, a
# symbol by seventeen.
LLD_MAP_LINE = re.compile(r"^[0-9a-f]+ ([0-9a-f]+) +\d+( +)(\S.*)$")
OUTPUT_SECTION_INDENT = 1
INPUT_SECTION_INDENT = 9
# The link.exe-style map: "SSSS:OOOOOOOO  symbol  address  [archive:]object".
SYMBOL_MAP_LINE = re.compile(r"^ [0-9a-f]{4}:[0-9a-f]{8} +\S+ +[0-9a-f]{16} +(\S+)$")

COMMAND_LINE = "objects on the command line"
UNNAMED_ARCHIVE = "(archive not in the map)"


@dataclass
class ImageSpace:
    """Bytes of the image by output section, and by (archive, object) for
    what the linker took from object files. Zero-filled data (.bss) counts in
    its section's size but takes no room in the file, so it is kept apart."""
    sections: dict
    objects: Counter
    zero_filled: int

    def in_sections(self):
        """What the sections hold in the file."""
        return sum(self.sections.values()) - self.zero_filled

    def from_objects(self):
        """What of that the linker took from object files."""
        return sum(self.objects.values())

    def archives(self):
        """Bytes by archive (or COMMAND_LINE, UNNAMED_ARCHIVE), largest first."""
        totals = Counter()
        for (archive, _), size in self.objects.items():
            totals[archive] += size
        return totals.most_common()

    def largest_objects(self, archive, count):
        sizes = Counter({obj: size for (owner, obj), size in self.objects.items() if owner == archive})
        return sizes.most_common(count)


def read_lld_map(text):
    """The output sections' sizes, and (object, section, size) for each
    section taken from an object file."""
    sections, pieces = {}, []
    for line in text.splitlines():
        match = LLD_MAP_LINE.match(line)
        if not match:
            continue
        size, indent, name = int(match[1], 16), len(match[2]), match[3]
        if indent == OUTPUT_SECTION_INDENT:
            sections[name] = size
        elif indent == INPUT_SECTION_INDENT:
            obj, separator, section = name.rpartition(":(")
            if not separator:
                raise ValueError(f"unexpected line in lld's map: {line!r}")
            pieces.append((obj, section.removesuffix(")"), size))
    if not sections:
        raise ValueError("lld's map lists no output section")
    return sections, pieces


def archive_of_member(text):
    """member name → archive name, from the link.exe-style map's symbols; a
    member name found in several archives names them all."""
    archives = {}
    for line in text.splitlines():
        match = SYMBOL_MAP_LINE.match(line)
        if match:
            archive, separator, member = match[1].rpartition(":")
            if separator:
                archives.setdefault(member, set()).add(archive + ".a")
    return {member: " or ".join(sorted(names)) for member, names in archives.items()}


def image_space(lld_map_text, symbol_map_text):
    sections, pieces = read_lld_map(lld_map_text)
    archives = archive_of_member(symbol_map_text)
    objects, zero_filled = Counter(), 0
    for obj, section, size in pieces:
        if section.startswith(".bss"):
            zero_filled += size
        elif "/" in obj:  # a path: given to the linker itself, not taken from an archive
            objects[(COMMAND_LINE, PurePosixPath(obj).name)] += size
        else:
            objects[(archives.get(obj, UNNAMED_ARCHIVE), obj)] += size
    return ImageSpace(sections, objects, zero_filled)
