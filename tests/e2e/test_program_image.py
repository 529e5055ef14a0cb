"""What trellium.exe tells Windows about itself: its version resource and
manifest as Windows reads them, the loader's security flags, the folders the
loader may take its imports from, the engine's above all, and where its debug
information lies. Wine 8 does not apply those folders to an exe's imports (a
libtolvane.dll in the current folder or on PATH still runs there), so only
the header fields are checked here. The stand-in engine says in its own
version resource that it is one."""
import re
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import harness
from pe_image import PeImage

LOAD_LIBRARY_SEARCH_APPLICATION_DIR = 0x200
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"

HIGH_ENTROPY_VA = 0x0020
DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100
GUARD_CF = 0x4000


def project_version():
    return (harness.SOURCE / "VERSION").read_text().strip()


def product_version():
    """The project's version with the commit checked out."""
    commit = subprocess.run(["git", "-C", harness.SOURCE, "rev-parse", "--short=12", "HEAD"], check=True,
                            capture_output=True, text=True).stdout.strip()
    return f"{project_version()}+g{commit}"


def read_resources(image=None):
    """(the helper's "name: value" lines as a dict, the manifest's XML root or
    None when the image has no manifest)."""
    result = harness.wine(harness.BIN / "image_resources.exe", harness.winpath(image or harness.EXE))
    out = result.stdout.decode("utf-8")
    if result.returncode != 0:
        raise AssertionError(f"image_resources.exe failed: {out}")
    head, _, manifest = out.partition("manifest:\n")
    fields = dict(line.split(": ", 1) for line in head.splitlines())
    return fields, ElementTree.fromstring(manifest) if manifest else None


class VersionResource(unittest.TestCase):
    def test_windows_reads_names_the_project_version_the_commit_and_the_copyright(self):
        fields, _ = read_resources()
        version = project_version()
        expected = {
            "ProductName": "Trellium",
            "ProductVersion": product_version(),
            "FileDescription": "Trellium gateway service host",
            "FileVersion": version,
            "InternalName": "trellium",
            "OriginalFilename": "trellium.exe",
            "LegalCopyright": "Copyright (c) The Trellium authors. MIT License.",
        }
        self.assertRegex(expected["ProductVersion"], rf"^{re.escape(version)}\+g[0-9a-f]{{12}}$")
        for name, value in expected.items():
            with self.subTest(name=name):
                self.assertEqual(fields.get(name), value)

    def test_numeric_versions_are_the_project_version(self):
        fields, _ = read_resources()
        numeric = ".".join((project_version().split(".") + ["0"] * 4)[:4])
        for name in ("fixed-file-version", "fixed-product-version"):
            with self.subTest(name=name):
                self.assertEqual(fields.get(name), numeric)


class StandInEngine(unittest.TestCase):
    def test_says_it_is_a_stand_in_for_tests_and_not_the_engine(self):
        fields, manifest = read_resources(harness.STAND_IN)
        self.assertEqual(fields.get("FileDescription"), "Stand-in for tests, not the gateway engine")
        self.assertEqual(fields.get("ProductName"), "Trellium test stand-in engine")
        self.assertIsNone(manifest)


class SecurityFlags(unittest.TestCase):
    def test_address_space_randomised_over_64_bits_and_no_code_run_from_data(self):
        image = PeImage(harness.EXE)
        required = HIGH_ENTROPY_VA | DYNAMIC_BASE | NX_COMPAT
        self.assertEqual(image.dll_characteristics & required, required, hex(image.dll_characteristics))
        self.assertGreater(image.base_relocation_size, 0, "no base relocations: the image cannot move")

    def test_control_flow_guard_is_not_claimed_without_the_runtime_that_backs_it(self):
        # The MinGW-w64 runtime this builds on has no guard dispatch; the flag
        # alone would promise a check that never runs.
        self.assertEqual(PeImage(harness.EXE).dll_characteristics & GUARD_CF, 0)


class Manifest(unittest.TestCase):
    def setUp(self):
        _, self.manifest = read_resources()
        self.assertEqual(self.manifest.tag, f"{ASM_V1}assembly")

    def test_runs_with_the_callers_rights(self):
        levels = self.manifest.findall(
            f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/{ASM_V3}requestedExecutionLevel")
        self.assertEqual([(e.get("level"), e.get("uiAccess")) for e in levels], [("asInvoker", "false")])

    def test_declares_windows_10_and_11(self):
        systems = self.manifest.findall(f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/"
                                        f"{COMPATIBILITY}supportedOS")
        self.assertEqual([e.get("Id") for e in systems], [WINDOWS_10_AND_11])

    def test_is_long_path_aware(self):
        settings = self.manifest.findall(f"{ASM_V3}application/{ASM_V3}windowsSettings/"
                                         f"{WINDOWS_SETTINGS_2016}longPathAware")
        self.assertEqual([e.text.strip() for e in settings], ["true"])


class ImportSearch(unittest.TestCase):
    def test_header_limits_imports_to_the_program_folder_and_system32(self):
        self.assertEqual(PeImage(harness.EXE).dependent_load_flags,
                         LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)


class DebugInformation(unittest.TestCase):
    # The product, the stand-in engine, a test helper and a unit-test program
    # that resolves its own frames: each is built the same way.
    PROGRAMS = ("trellium.exe", "libtolvane.dll", "holder.exe", "win_diagnostics_tests.exe")

    def test_images_hold_no_debug_information(self):
        for name in self.PROGRAMS:
            with self.subTest(name=name):
                image = PeImage(harness.BIN / name)
                self.assertEqual([s for s in image.section_names if s.startswith(".debug")], [])
                self.assertEqual(image.symbol_count, 0, "a COFF symbol table")

    def test_images_name_their_pdb_in_a_folder_no_file_system_has_and_it_lies_beside_them(self):
        # A bare name would be opened in the current folder by a reader that
        # takes the recorded name as it stands, as Wine's dbghelp does.
        for name in self.PROGRAMS:
            with self.subTest(name=name):
                pdb = Path(name).stem + ".pdb"
                self.assertEqual(PeImage(harness.BIN / name).pdb_names(), ["<program folder>\\" + pdb])
                self.assertTrue((harness.BIN / pdb).is_file(), pdb)


if __name__ == "__main__":
    unittest.main()
