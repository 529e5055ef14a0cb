"""The corpus's rendering of a reference's result (tests/differential/README.md),
for the Python references."""


def render_string(text):
    """\\" \\\\ \\n \\r \\t, \\uXXXX for other controls, DEL and a byte-order
    mark, \\xNN for a byte that was not UTF-8 (surrogateescape); every other
    character as itself."""
    out = ['"']
    for c in text:
        code = ord(c)
        if c == '"':
            out.append('\\"')
        elif c == "\\":
            out.append("\\\\")
        elif c == "\n":
            out.append("\\n")
        elif c == "\r":
            out.append("\\r")
        elif c == "\t":
            out.append("\\t")
        elif 0xDC80 <= code <= 0xDCFF:
            out.append("\\x%02X" % (code - 0xDC00))
        elif code < 0x20 or code == 0x7F or code == 0xFEFF or 0xD800 <= code <= 0xDFFF:
            out.append("\\u%04X" % code)
        else:
            out.append(c)
    out.append('"')
    return "".join(out)


def render_document(entries):
    """`entries` maps flat keys to string values (None for a key without one)."""
    lines = sorted(
        (render_string(k) + ": " + ("null" if v is None else render_string(v)) for k, v in entries.items()),
        key=lambda line: line.encode("utf-8", "surrogateescape"))
    return "\n".join(lines) + "\n" if lines else "{}\n"


def decode(data):
    """UTF-8 when the file is valid UTF-8, else ISO-8859-1: the corpus's rule
    for bytes that are not UTF-8, the same in every format."""
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def write_expected(path, rendered):
    base = path.rsplit(".", 1)[0]
    with open(base + ".expected", "w", encoding="utf-8", newline="\n") as out:
        out.write(rendered)
