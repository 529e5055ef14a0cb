"""The fault reporting itself, in fault_probe.exe, which installs it as
trellium.exe does and then faults where trellium.exe cannot be made to: a
fault inside the writing of the report, two threads faulting at once."""
import shutil
import tempfile
import unittest
from pathlib import Path

from harness import BIN, wine, winpath
from minidump import Minidump


class ReportingFaults(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="trellium-dumps-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def probe(self, mode):
        # Well inside the 60 s the faulting thread waits for a report: a
        # fault inside the report must end the process without that wait.
        result = wine(BIN / "fault_probe.exe", mode, winpath(self.folder), timeout=50)
        return result.returncode, result.stderr.decode("utf-8", "replace")

    def test_a_fault_inside_the_report_ends_the_process_with_the_first_code(self):
        status, err = self.probe("fault-in-report")
        self.assertEqual(status, 0xC0000005 & 0xFF)
        self.assertNotIn("unhandled exception", err)
        dumps = list(self.folder.glob("trellium-*.dmp"))
        self.assertEqual(len(dumps), 1)
        self.assertEqual(Minidump.read(dumps[0]).exception().code, 0xC0000005)

    def test_two_threads_faulting_at_once_give_one_report(self):
        status, err = self.probe("two-threads")
        self.assertEqual(status, 0xC0000005 & 0xFF)
        self.assertEqual(err.count("unhandled exception 0xC0000005"), 1, err)
        self.assertEqual(len(list(self.folder.glob("trellium-*.dmp"))), 1)


if __name__ == "__main__":
    unittest.main()
