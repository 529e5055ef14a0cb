"""How trellium.exe binds the engine library: by name, at load time, on threads
with the stack its header asks for."""
import unittest

import harness
from pe_image import PeImage

MiB = 1 << 20
KiB = 1 << 10


class ProgramHeader(unittest.TestCase):
    def setUp(self):
        self.image = PeImage(harness.EXE)

    def test_threads_reserve_two_mib_and_commit_four_kib_of_stack(self):
        self.assertEqual((self.image.stack_reserve, self.image.stack_commit), (2 * MiB, 4 * KiB))

    def test_engine_functions_are_imported_by_name(self):
        imports = self.image.imports()
        self.assertIn("libtolvane.dll", imports, "trellium.exe does not import the engine library")
        self.assertEqual(sorted(imports["libtolvane.dll"]), ["Start", "Stop"])


class MissingEngine(unittest.TestCase):
    def test_program_does_not_run_without_the_engine_beside_it(self):
        with harness.install_dir(with_engine=True) as folder:
            status, _, usage = harness.trellium("-h", exe=folder / "trellium.exe", cwd=folder)
            self.assertEqual(status, 0)
            self.assertIn("Usage of", usage)
        with harness.install_dir(with_engine=False) as folder:
            result = harness.wine(folder / "trellium.exe", "-h", cwd=folder, env={"WINEDEBUG": "-all,err+module"})
            stdout = result.stdout.decode("utf-8", "replace")
            stderr = result.stderr.decode("utf-8", "replace")
            self.assertNotEqual(result.returncode, 0)
            self.assertEqual(stdout, "")
            self.assertNotIn("Usage of", stderr)
            self.assertRegex(stderr, r"Library libtolvane\.dll .*not found")


if __name__ == "__main__":
    unittest.main()
