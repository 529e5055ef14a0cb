"""Where the fatal report's symbols come from: trellium.pdb beside the
program, and nowhere else. A PDB in the current folder, in a folder that
_NT_SYMBOL_PATH or its alternates name, or in a folder that a ';' in the
program's folder would split off is never read, so the program's frames stay
unnamed when the PDB is only there."""
import shutil
import tempfile
import unittest
from collections import namedtuple
from pathlib import Path

from harness import BIN, trellium, winpath

PROGRAM_FUNCTIONS = ("trellium::config::loadConfig", "trellium::config::GetConfig",
                     "trellium::injector::InitializeTrelliumApp")
UNNAMED_FRAME = "\nunknown\n\tunknown:0\n"

# `pdb_in`: folders under the case's root that get a copy of trellium.pdb
# ("program" is the program's folder, "cwd" the current one); `env` values
# name them as {root}; `named`: whether the program's frames are named.
Case = namedtuple("Case", "label program pdb_in env named")

CASES = [
    Case("beside the program", "bin", ["bin"], {}, True),
    Case("nowhere", "bin", [], {}, False),
    Case("only in the current folder", "bin", ["cwd"], {}, False),
    Case("in the current folder, named by _NT_SYMBOL_PATH as '.'", "bin", ["cwd"],
         {"_NT_SYMBOL_PATH": "."}, False),
    Case("only in a folder named by _NT_SYMBOL_PATH", "bin", ["symbols"],
         {"_NT_SYMBOL_PATH": "{root}\\symbols"}, False),
    Case("only in a folder named by _NT_ALT_SYMBOL_PATH", "bin", ["symbols"],
         {"_NT_ALT_SYMBOL_PATH": "{root}\\symbols"}, False),
    Case("only in a folder named by _NT_ALTERNATE_SYMBOL_PATH", "bin", ["symbols"],
         {"_NT_ALTERNATE_SYMBOL_PATH": "{root}\\symbols"}, False),
    # "a;b" would search "{root}\a" and "b", the latter in the current folder.
    Case("beside a program whose folder holds ';', and where the ';' splits it", "a;b",
         ["a;b", "a", "cwd/b"], {}, False),
]


def run_with_broken_config(root, case):
    """Runs the case's trellium.exe (without its PDB) from `root`/cwd, where a
    broken config.json makes start-up end with a fatal report."""
    program = root / case.program
    program.mkdir(parents=True)
    for name in ("trellium.exe", "libtolvane.dll"):
        shutil.copy2(BIN / name, program / name)
    cwd = root / "cwd"
    cwd.mkdir()
    (cwd / "config.json").write_text("{")
    for folder in case.pdb_in:
        (root / folder).mkdir(parents=True, exist_ok=True)
        shutil.copy2(BIN / "trellium.pdb", root / folder / "trellium.pdb")
    if ";" in case.program:
        # Wine's loader splits the program's folder at the ';' too, so the
        # engine is put where it looks then.
        for folder in ("a", "cwd/b"):
            (root / folder).mkdir(parents=True, exist_ok=True)
            shutil.copy2(BIN / "libtolvane.dll", root / folder / "libtolvane.dll")
    env = {name: value.format(root=winpath(root)) for name, value in case.env.items()}
    return trellium("-debug", cwd=cwd, exe=program / "trellium.exe", env=env)


class ReportSymbolSources(unittest.TestCase):
    def test_only_the_pdb_beside_the_program_names_its_frames(self):
        for case in CASES:
            with self.subTest(case.label), tempfile.TemporaryDirectory(prefix="trellium-symbols-") as root:
                status, out, err = run_with_broken_config(Path(root), case)
                self.assertEqual((status, out), (1, ""), err)
                self.assertIn("\nunable to load configs\n", err)
                for function in PROGRAM_FUNCTIONS:
                    self.assertEqual(f"\n{function}\n\t" in err, case.named, err)
                if not case.named:
                    # Both stacks start with frames of the program.
                    self.assertTrue(err[err.index("\n"):].startswith(UNNAMED_FRAME), err)
                    self.assertIn("\nunable to load configs" + UNNAMED_FRAME, err)


if __name__ == "__main__":
    unittest.main()
