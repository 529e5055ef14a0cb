"""The corpus's rendering of a reference's result (tests/differential/README.md),
for the Python references."""
import datetime
import decimal
import math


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


def render_float(number):
    """The shortest digits that read back as the same double, in scientific
    form with at least two exponent digits ("1.5e+00")."""
    if math.isnan(number):
        return "nan"
    if math.isinf(number):
        return "inf" if number > 0 else "-inf"
    sign, digits, exponent = decimal.Decimal(repr(number)).as_tuple()
    digits = list(digits)
    while len(digits) > 1 and digits[-1] == 0:
        digits.pop()
        exponent += 1
    scientific = exponent + len(digits) - 1 if any(digits) else 0
    mantissa = str(digits[0]) + ("." + "".join(map(str, digits[1:])) if len(digits) > 1 else "")
    return "%s%se%s%02d" % ("-" if sign else "", mantissa, "-" if scientific < 0 else "+", abs(scientific))


def key_text(key):
    """A mapping key as the program keeps it: text, as written."""
    if isinstance(key, bool):
        return "true" if key else "false"
    if isinstance(key, str):
        return key
    return str(key)


def render_value(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return render_float(value)
    if isinstance(value, str):
        return render_string(value)
    if isinstance(value, (datetime.date, datetime.datetime, datetime.time)):
        return "datetime " + render_string(value.isoformat())
    if isinstance(value, list):
        return "[" + ", ".join(render_value(v) for v in value) + "]"
    if isinstance(value, dict):
        return "{" + ", ".join(render_entries(value)) + "}"
    return render_string(str(value))


def render_entries(mapping):
    return sorted((render_string(key_text(k)) + ": " + render_value(v) for k, v in mapping.items()),
                  key=lambda line: line.encode("utf-8", "surrogateescape"))


def render_tree(document):
    """A document read as a tree: one line per top-level entry; a document
    that is not a mapping as its value on one line."""
    if document is None:
        return "{}\n"
    if not isinstance(document, dict):
        return render_value(document) + "\n"
    lines = render_entries(document)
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
