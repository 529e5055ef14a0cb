"""What the end-to-end tests of hard faults share: the stand-in's fault modes
with the report each must give, and the checks of a report and its dump."""
import re
from pathlib import Path, PureWindowsPath

from harness import PREFIX
from minidump import Minidump

# mode: (exception code, the name and detail the report gives it)
FAULTS = {
    "crash": (0xC0000005, "access violation, writing address 0x0000000000000000"),
    "abort": (0x40000015, "abort"),
    "overflow": (0xC00000FD, "stack overflow"),
    "throw": (0x20474343, "C++ exception (GCC)"),
}

_FIRST_LINES = re.compile(r"unhandled exception 0x([0-9A-F]{8}) \((.*)\) at libtolvane\.dll\+0x([0-9a-f]+) "
                          r"in thread (\d+)\ndump: (.*\.dmp)(?:\n|$)")


def stand_in_settings(**settings):
    """install_dir's files for a stand-in engine with these settings."""
    return {"tolvane-stand-in.txt": "".join(f"{key}={value}\n" for key, value in settings.items())}


def prefix_path(windows_path):
    """The Linux path of a C: path inside the test prefix."""
    path = PureWindowsPath(windows_path)
    assert path.drive.upper() == "C:", windows_path
    return PREFIX / "drive_c" / Path(*path.parts[1:])


class ReportChecks:
    """Mixed into a TestCase."""

    def check_report(self, text, code, name):
        """Checks the report's first two lines; returns (offset in the engine,
        thread id, Linux path of the dump)."""
        found = _FIRST_LINES.search(text)
        self.assertIsNotNone(found, f"no fault report in {text!r}")
        self.assertEqual((int(found.group(1), 16), found.group(2)), (code, name), text)
        return int(found.group(3), 16), int(found.group(4)), prefix_path(found.group(5))

    def check_dump(self, path, code, thread_id, engine_offset=None):
        """The dump opens, holds the exception with `code` on `thread_id`,
        that thread with its stack, and the engine among its modules; with
        `engine_offset`, the exception lies there in the engine."""
        self.assertTrue(path.exists(), f"no dump at {path}")
        dump = Minidump.read(path)
        exception = dump.exception()
        self.assertIsNotNone(exception, "the dump has no exception stream")
        self.assertEqual((exception.code, exception.thread_id), (code, thread_id))
        thread = next((t for t in dump.threads() if t.thread_id == thread_id), None)
        self.assertIsNotNone(thread, "the faulting thread is not in the dump's thread list")
        self.assertGreater(thread.stack_size, 0)
        engine = [m for m in dump.modules() if m.name.lower().endswith("\\libtolvane.dll")]
        self.assertEqual(len(engine), 1, [m.name for m in dump.modules()])
        if engine_offset is not None:
            self.assertEqual(exception.address - engine[0].base, engine_offset)
