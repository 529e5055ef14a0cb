"""The reference reading of INI for the differential corpus: Python's
configparser, set up as the program's INI reader is meant to read
(README: "INI"): ';' and '#' comments, also after a value when a blank
precedes them, no interpolation, keys kept as written, a repeated key or
section allowed, no special DEFAULT section. Continuation lines as
configparser's defaults read them (a comment line inside a value passed over,
a blank line kept), which is how the tools that write pytest.ini, setup.cfg
or tox.ini read them. Each section's keys are shown as "section.key".
Written beside each file as NAME.expected.

    python3 ini_reference.py FILE...
"""
import configparser
import os
import sys

from corpus_rendering import decode, render_document, write_expected


def render(path):
    with open(path, "rb") as f:
        text = decode(f.read())
    parser = configparser.RawConfigParser(
        delimiters=("=", ":"),
        comment_prefixes=("#", ";"),
        inline_comment_prefixes=("#", ";"),
        strict=False,
        default_section="\0no default section",
        interpolation=None,
    )
    parser.optionxform = str
    try:
        parser.read_string(text, source=os.path.basename(path))
    except configparser.Error as error:
        return "error: " + " ".join(str(error).split()) + "\n"
    entries = {}
    for section in parser.sections():
        for key, value in parser.items(section, raw=True):
            entries[section + "." + key] = value
    return render_document(entries)


def main():
    for path in sys.argv[1:]:
        write_expected(path, render(path))


if __name__ == "__main__":
    main()
