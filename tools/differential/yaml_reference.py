"""The reference reading of YAML for the differential corpus: PyYAML
(Debian's python3-yaml), yaml.safe_load, which applies merge keys ("<<") and
refuses a file of more than one document. The tree is shown as read.
Written beside each file as NAME.expected.

    python3 yaml_reference.py FILE...
"""
import sys

import yaml

from corpus_rendering import decode, render_tree, write_expected


def render(path):
    with open(path, "rb") as f:
        text = decode(f.read())
    try:
        document = yaml.safe_load(text)
    except yaml.YAMLError as error:
        return "error: " + " ".join(str(error).split()) + "\n"
    return render_tree(document)


def main():
    for path in sys.argv[1:]:
        write_expected(path, render(path))


if __name__ == "__main__":
    main()
