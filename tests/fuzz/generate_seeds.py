#!/usr/bin/env python3
"""Writes the config_load harness's seeds at scale into a folder.

    tests/fuzz/generate_seeds.py FOLDER

Every shape that makes a tree larger than its file, in each format that can
spell it, at a size where a load whose cost grows faster than the file's
size runs past the harness's bound on time (a fixed start plus so much per
byte): each seed is a few hundred kilobytes, below the harness's longest
input. Each either loads within the expansion limit or is refused by it; the
smoke pass of `make test` runs them all, and `make fuzz-long` starts from them.
The first byte of a seed picks the file's extension, as the harness reads it.
"""

import sys
from pathlib import Path

# The harness's extensions, in its order: the first byte of a seed is the index.
EXTENSIONS = ["json", "toml", "yaml", "yml", "properties", "props", "prop", "hcl", "tfvars", "dotenv", "env", "ini"]


def name(letter, number, length):
    """`number` written in `length` characters, after `letter`."""
    digits = str(number)
    return letter + "0" * (length - 1 - len(digits)) + digits


def long_path(levels, length, separator="."):
    return separator.join(name("n", level, length) for level in range(levels))


# YAML: aliases and merges, the shapes whose tree the file only names.

def yaml_alias_of_long_text():
    return "s: &s " + "x" * 40_000 + "\nl:\n" + "- *s\n" * 30_000


def yaml_aliases_nested():
    lines = ["a0: &a0 [" + ", ".join(["xxxxxxxxxx"] * 10) + "]"]
    lines += [f"a{i}: &a{i} [" + ", ".join([f"*a{i - 1}"] * 10) + "]" for i in range(1, 30)]
    return "\n".join(lines) + "\n"


def yaml_merges_into_one_map():
    lines = [f"a{i}: &a{i} {{" + ", ".join(f"k{i}_{k}: 1" for k in range(10)) + "}" for i in range(1_200)]
    lines.append("m: {<<: [" + ", ".join(f"*a{i}" for i in range(1_200)) + "]}")
    return "\n".join(lines) + "\n"


def yaml_many_maps_merging_one_anchor():
    lines = ["b: &b {" + ", ".join(f"k{k}: 1" for k in range(1_000)) + "}"]
    lines += [f"m{i}: {{<<: *b}}" for i in range(12_000)]
    return "\n".join(lines) + "\n"


def yaml_merge_chain(levels, keys, own_names):
    """Each level merges the one before and adds `keys` keys of its own; with
    `own_names` false every level writes the same names, overriding all it merges."""
    lines = []
    for level in range(levels):
        prefix = f"x{level}_" if own_names else "x"
        entries = [f"{prefix}{k}: 1" for k in range(keys)]
        if level:
            entries.insert(0, f"<<: *l{level - 1}")
        lines.append(f"l{level}: &l{level} {{" + ", ".join(entries) + "}")
    return "\n".join(lines) + "\n"


def yaml_merge_of_two_before():
    """Each level merges the two before it: a tree that doubles with every line."""
    lines = ["l0: &l0 {a: 1}", "l1: &l1 {b: 1}"]
    lines += [f"l{i}: &l{i} {{<<: [*l{i - 1}, *l{i - 2}], k{i}: 1}}" for i in range(2, 90)]
    return "\n".join(lines) + "\n"


def yaml_alias_as_key():
    lines = ["b: &b {" + ", ".join(f"k{k}: 1" for k in range(1_000)) + "}"]
    lines += [f"m{i}: {{? *b : 1}}" for i in range(12_000)]
    return "\n".join(lines) + "\n"


def yaml_long_dotted_names_deep():
    prefix = long_path(99, 1_000)
    return prefix + ":\n" + "".join(f"  {name('k', i, 8)}: v\n" for i in range(12_000))


# A section, table or block meeting a value of the same name.

def ini_section_meets_value(value_first):
    section = f"[a.b.{long_path(96, 1_000)}]\n" + "".join(f"{name('k', i, 8)} = v\n" for i in range(5_000))
    value = "[a]\nb = 1\n"
    return value + section if value_first else section + value


def ini_long_level_meets_value():
    return "[a]\nb = 1\n[a.b." + "n" * 200_000 + "]\n" + "".join(f"{name('k', i, 8)} = v\n" for i in range(5_000))


def toml_table_meets_dotted_value():
    return "a.b = 1\n" + "".join(f"[x{i}.{long_path(20, 100)}]\nk = 1\n" for i in range(150))


def hcl_block_meets_value():
    labels = " ".join(f'"{name("n", i, 1_000)}"' for i in range(96))
    body = "".join(f"  {name('k', i, 8)} = 1\n" for i in range(5_000))
    return f"a = 1\na {labels} {{\n{body}}}\n"


def flat_value_beside_long_dotted_names(separator):
    """A value, then keys that run 99 levels of 1,000 letters below it, in a
    format of one key a line."""
    lines = [f"a{separator}1"]
    lines += [f"a.{long_path(99, 1_000)}.k{i}{separator}2" for i in range(3)]
    return "\n".join(lines) + "\n"


def dotenv_value_beside_long_dotted_names():
    lines = ["A=1"] + [f"A_{long_path(99, 1_000, '_')}_K{i}=2" for i in range(3)]
    return "\n".join(lines) + "\n"


def json_keys_against_environment():
    return "{" + ", ".join(f'"{name("e", i, 6)}": 1' for i in range(20_000)) + "}\n"


SEEDS = {
    "yaml-alias-of-long-text": ("yaml", yaml_alias_of_long_text),
    "yaml-aliases-nested": ("yaml", yaml_aliases_nested),
    "yaml-merges-into-one-map": ("yaml", yaml_merges_into_one_map),
    "yaml-many-maps-merging-one-anchor": ("yaml", yaml_many_maps_merging_one_anchor),
    "yaml-merge-chain": ("yaml", lambda: yaml_merge_chain(20, 1_000, True)),
    "yml-merge-chain-long": ("yml", lambda: yaml_merge_chain(80, 250, True)),
    "yaml-merge-chain-overriding": ("yaml", lambda: yaml_merge_chain(20, 1_000, False)),
    "yaml-merge-of-two-before": ("yaml", yaml_merge_of_two_before),
    "yaml-alias-as-key": ("yaml", yaml_alias_as_key),
    "yaml-long-dotted-names-deep": ("yaml", yaml_long_dotted_names_deep),
    "ini-section-meets-value": ("ini", lambda: ini_section_meets_value(True)),
    "ini-value-meets-section": ("ini", lambda: ini_section_meets_value(False)),
    "ini-long-level-meets-value": ("ini", ini_long_level_meets_value),
    "toml-table-meets-dotted-value": ("toml", toml_table_meets_dotted_value),
    "hcl-block-meets-value": ("hcl", hcl_block_meets_value),
    "properties-value-beside-long-dotted-names": ("properties", lambda: flat_value_beside_long_dotted_names("=")),
    "hcl-value-beside-long-dotted-names": ("tfvars", lambda: flat_value_beside_long_dotted_names(" = ")),
    "dotenv-value-beside-long-dotted-names": ("env", dotenv_value_beside_long_dotted_names),
    "json-keys-against-environment": ("json", json_keys_against_environment),
}


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} FOLDER")
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for seed, (extension, document) in SEEDS.items():
        (folder / f"scale-{seed}").write_bytes(bytes([EXTENSIONS.index(extension)]) + document().encode())


if __name__ == "__main__":
    main()
