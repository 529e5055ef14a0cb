"""The release zip as an administrator gets it: what it holds, and the program
configured, run, installed, started, stopped and removed from the unpacked
folder under C:\\Program Files, with the engine added beside it."""
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from contextlib import contextmanager
from pathlib import Path

import test_control_actions as control_actions
from harness import BIN, EXE, PREFIX, SOURCE, STAND_IN, await_state, service_config, trellium, wine_session
from pe_image import PeImage
from test_service_life import gateway_events, info, journal, journal_calls

RUNNING, STOPPED = 4, 1
INSTALL_DIR = r"C:\Program Files\Trellium Gateway"
PACKAGE_FILES = {"trellium.exe", "trellium.pdb", "README.txt", "config.yaml"}

_out_dir = Path(tempfile.mkdtemp(prefix="trellium-dist-"))
_zip_path = None


def setUpModule():
    """Packs the zip once, as `make dist` does, from the build under test."""
    global _zip_path
    printed = subprocess.run(["bash", SOURCE / "tools" / "dist.sh", BIN, _out_dir], check=True,
                             capture_output=True, text=True).stdout
    _zip_path = Path(printed.strip())


def tearDownModule():
    shutil.rmtree(_out_dir, ignore_errors=True)


def package():
    return zipfile.ZipFile(_zip_path)


@contextmanager
def unpacked(files=None):
    """The zip's folder unpacked to C:\\Program Files\\Trellium Gateway in the
    prefix, with the stand-in engine copied beside the exe as an administrator
    copies the real one. `files` maps further names to text contents."""
    folder = PREFIX / "drive_c" / "Program Files" / "Trellium Gateway"
    shutil.rmtree(folder, ignore_errors=True)
    scratch = Path(tempfile.mkdtemp(prefix="trellium-unzip-"))
    try:
        with package() as archive:
            archive.extractall(scratch)
        (top,) = scratch.iterdir()
        shutil.move(top, folder)
        shutil.copy2(STAND_IN, folder / "libtolvane.dll")
        for name, text in (files or {}).items():
            (folder / name).write_text(text)
        yield folder
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def run(folder, *args, env=None):
    """The unpacked trellium.exe, run in its folder as an administrator would."""
    return trellium(*args, cwd=folder, env=env, exe=folder / "trellium.exe")


class Contents(unittest.TestCase):
    def test_one_folder_named_like_the_zip_with_the_program_readme_and_sample_config(self):
        version = (SOURCE / "VERSION").read_text().strip()
        top = f"trellium-{version}-windows-x64"
        self.assertEqual(_zip_path.name, top + ".zip")
        with package() as archive:
            names = archive.namelist()
        self.assertNotIn(f"{top}/libtolvane.dll", names, "the engine ships separately")
        self.assertEqual(sorted(names), sorted(f"{top}/{name}" for name in PACKAGE_FILES))

    def test_program_and_symbols_are_the_build_and_texts_have_windows_line_ends(self):
        with package() as archive:
            files = {Path(name).name: archive.read(name) for name in archive.namelist()}
        self.assertEqual(files["trellium.exe"], EXE.read_bytes())
        self.assertEqual(files["trellium.pdb"], EXE.with_suffix(".pdb").read_bytes())
        for name in ("README.txt", "config.yaml"):
            with self.subTest(name=name):
                source = (SOURCE / "dist" / name).read_bytes()
                self.assertEqual(files[name], source.replace(b"\n", b"\r\n"))

    def test_program_needs_only_windows_and_the_engine(self):
        """A runtime DLL of the compiler would be missing on the server."""
        system32 = PREFIX / "drive_c" / "windows" / "system32"
        foreign = [name for name in PeImage(EXE).imports()
                   if name != "libtolvane.dll" and not (system32 / name.lower()).exists()]
        self.assertEqual(foreign, [])


PROGRAM_FUNCTIONS = ("trellium::config::loadConfig", "trellium::config::GetConfig",
                     "trellium::injector::InitializeTrelliumApp")


class UnpackedProgram(unittest.TestCase):
    def test_fatal_report_names_the_programs_functions_files_and_lines(self):
        with unpacked(files={"config.json": "{"}) as folder:
            status, out, err = run(folder, "-debug")
            self.assertEqual((status, out), (1, ""))
            self.assertIn("unable to load configs", err)
            for function in PROGRAM_FUNCTIONS:
                self.assertRegex(err, rf"\n{re.escape(function)}\n\t[^\n]+\\[a-z_]+\.cc:[1-9]\d*\n", function)
            self.assertEqual(journal(folder), [], "no engine call after a fatal report")

    def test_without_the_pdb_the_report_says_the_same_with_unnamed_frames(self):
        with unpacked(files={"config.json": "{"}) as folder:
            (folder / "trellium.pdb").unlink()
            status, out, err = run(folder, "-debug")
            self.assertEqual(journal(folder), [], "no engine call after a fatal report")
        self.assertEqual((status, out), (1, ""))
        self.assertRegex(err, r"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d While parsing config: ")
        self.assertIn("\nunable to load configs\n", err)
        for function in PROGRAM_FUNCTIONS:
            self.assertNotIn(function, err)
        # The stack taken in loadConfig and the one taken in GetConfig start
        # with frames of the program, which now have no name.
        first_line_end = err.index("\n")
        self.assertTrue(err[first_line_end:].startswith("\nunknown\n\tunknown:0\n"), err)
        self.assertIn("\nunable to load configs\nunknown\n\tunknown:0\n", err)

    def test_sample_configuration_is_inert_and_opens_every_key_to_the_environment(self):
        failed_action = r"^E: \d\d:\d\d:\d\d Failed to Install Gateway: Unknown action Install$"
        cases = [
            ("nothing set: nothing happens", (), {}, 0, None, []),
            ("GATEWAY_DEBUG runs the engine", (), {"GATEWAY_DEBUG": "true"}, 0, None, ["start"]),
            ("GATEWAY_SERVICE picks an action", (), {"GATEWAY_SERVICE": "Install"}, 1, failed_action, []),
            ("the README's check overrides both", ("-service=", "-debug=false"),
             {"GATEWAY_DEBUG": "true", "GATEWAY_SERVICE": "Install"}, 0, None, []),
        ]
        for label, args, env, status, error_line, calls in cases:
            with self.subTest(label), unpacked() as folder:
                result = run(folder, *args, env=env)
                self.assertEqual(result[:2], (status, ""))
                if error_line:
                    self.assertRegex(result[2], re.compile(error_line, re.M))
                else:
                    self.assertEqual(result[2], "")
                self.assertEqual([call[0] for call in journal_calls(journal(folder))], calls)


class ServiceFromProgramFiles(unittest.TestCase):
    def setUp(self):
        trellium("-service", "uninstall")  # a registration left by an earlier, failed run

    def test_install_start_stop_uninstall(self):
        with unpacked(files={"tolvane-stand-in.txt": "start=block\n"}) as folder, \
                wine_session(trace_events=True) as session:
            self.assertEqual(run(folder, "-service", "install"), (0, "", ""))
            self.addCleanup(trellium, "-service", "uninstall")
            binary = service_config()[1]["binary"]
            self.assertEqual(binary, f'"{INSTALL_DIR}\\trellium.exe" -workdir "{INSTALL_DIR}"')

            self.assertEqual(run(folder, "-service", "start"), (0, "", ""))
            await_state(RUNNING)
            self.assertEqual(gateway_events(session), [info("Running under service manager.")])
            self.assertEqual(run(folder, "-service", "stop"), (0, "", ""))
            stopped = await_state(STOPPED)
            self.assertEqual((stopped.win32_exit, stopped.service_exit), (0, 0))
            self.assertEqual(gateway_events(session),
                             [info("Running under service manager."), info("I'm Stopping!"), info("Stopped!")])
            calls = journal_calls(journal(folder))
            self.assertEqual([(call[0], call[2]) for call in calls], [("start", INSTALL_DIR), ("stop", INSTALL_DIR)])

            self.assertEqual(run(folder, "-service", "uninstall"), (0, "", ""))
            await_state(None)
            self.assertIsNone(control_actions.source_values(), "the event-log source is still there")


if __name__ == "__main__":
    unittest.main()
