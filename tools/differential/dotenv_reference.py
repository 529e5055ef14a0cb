"""The reference reading of dotenv for the differential corpus: python-dotenv
(Debian's python3-dotenv), dotenv_values without interpolation. A statement
python-dotenv cannot parse it skips with a warning; here that is its refusal
of the file. Written beside each file as NAME.expected.

    python3 dotenv_reference.py FILE...
"""
import io
import logging
import sys

import dotenv

from corpus_rendering import decode, render_document, write_expected


class Refusals(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage())


def render(path):
    with open(path, "rb") as f:
        text = decode(f.read())
    refusals = Refusals()
    logger = logging.getLogger("dotenv.main")
    logger.addHandler(refusals)
    logger.propagate = False
    try:
        values = dotenv.dotenv_values(stream=io.StringIO(text), interpolate=False)
    finally:
        logger.removeHandler(refusals)
    if refusals.messages:
        return "error: " + " ".join(refusals.messages[0].split()) + "\n"
    return render_document(dict(values))


def main():
    for path in sys.argv[1:]:
        write_expected(path, render(path))


if __name__ == "__main__":
    main()
