"""The Windows Installer package under Wine's msiexec, as a fleet's tools run
it: silent install, upgrade, refused downgrade, removal and failed installs
rolled back, with the service registered exactly as trellium.exe's own
-service install registers it; upgrades that keep the registration, and
removal that needs neither a readable settings file nor a loadable engine.
Packages are built from the build under test with the stand-in engine, at
two versions, each with trellium.exe carrying its package's version as a
build of that version does."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import gateway_fixtures
from harness import BIN, EVENT_SOURCE_KEY, EXE, PREFIX, SOURCE, STAND_IN, SERVICES_KEY, await_state, reg, \
    remove_gateway, service_status, trellium, wine, winpath

sys.path.insert(0, str(SOURCE / "tools" / "release"))
import compound_file  # noqa: E402  (tools/release)
import msi  # noqa: E402
import wine_launch  # noqa: E402  (tools/wine, on the path through harness)

OLDER, NEWER = "1.0.0", "1.1.0"
EPOCH = 1700000000
INSTALL_DIR = r"C:\Program Files\Trellium"
FOLDER = PREFIX / "drive_c" / "Program Files" / "Trellium"
GATEWAY_KEY = SERVICES_KEY + r"\gateway"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PACKAGE_FILES = {"trellium.exe", "trellium.pdb", "LICENSE", "THIRD-PARTY-NOTICES.txt", "README.txt",
                 "config.example.yaml"}
RUNNING, STOPPED = 4, 1
# Windows Installer's statuses.
SUCCESS, FATAL_ERROR = 0, 1603
UNKNOWN_PRODUCT, WINE_SAME_PRODUCT_OTHER_PACKAGE = 1605, 0

_packages = Path(tempfile.mkdtemp(prefix="trellium-msi-"))


def texts():
    return [SOURCE / "LICENSE", SOURCE / "dist" / "README.txt", SOURCE / "dist" / "config.example.yaml"]


# VS_FIXEDFILEINFO begins with this signature; the file version follows the
# structure's version.
FIXED_FILE_INFO_SIGNATURE = struct.pack("<I", 0xFEEF04BD)


def program_files(version):
    """A folder of the build's files that a package takes, with trellium.exe's
    file and product versions set to `version`, as a build of that version
    has them."""
    folder = _packages / f"bin-{version}"
    if not folder.exists():
        folder.mkdir()
        for name in ("trellium.pdb", "installer_actions.dll", "THIRD-PARTY-NOTICES.txt"):
            shutil.copy2(BIN / name, folder / name)
        image = bytearray(EXE.read_bytes())
        assert image.count(FIXED_FILE_INFO_SIGNATURE) == 1
        at = image.index(FIXED_FILE_INFO_SIGNATURE)
        major, minor, patch = map(int, version.split("."))
        struct.pack_into("<IIII", image, at + 8, major << 16 | minor, patch << 16, major << 16 | minor, patch << 16)
        (folder / "trellium.exe").write_bytes(image)
    return folder


def build(out_dir, version, engine=STAND_IN, program_version=None):
    return msi.build(out_dir, version, EPOCH, program_files(program_version or version), texts(), engine)


def setUpModule():
    global _older, _newer, _bare
    _older, _newer = build(_packages, OLDER), build(_packages, NEWER)
    _bare = build(_packages, OLDER, engine=None)


def tearDownModule():
    shutil.rmtree(_packages, ignore_errors=True)


# STATUS_DLL_INIT_FAILED: Wine now and then fails a new msiexec while its
# DLLs are set up, before any of it ran; cmd, which started it, ran fine, so
# the one launcher's retry does not see it.
_MSIEXEC_NOT_STARTED = -1073741502


def msiexec(*args, log=None):
    """msiexec's status as Windows gives it: Wine hands a Linux parent only
    its low byte, so cmd reports it. Paths must hold no spaces. Made again
    when Wine could not start it."""
    line = " ".join(["start", "/wait", "msiexec", *map(str, args), *(("/l*v", winpath(log)) if log else ())])
    for _ in range(wine_launch.LAUNCH_ATTEMPTS):
        result = wine("cmd", "/v:on", "/c", f"{line} & echo status !ERRORLEVEL!", timeout=300)
        found = re.search(r"^status (-?\d+)", result.stdout.decode("utf-8", "replace"), re.M)
        assert found, result
        if int(found.group(1)) != _MSIEXEC_NOT_STARTED:
            break
    return int(found.group(1))


def install(package, *properties, log=None):
    return msiexec("/i", winpath(package), "/qn", *properties, log=log)


def registry_values(key):
    """{(key, value name): (type, data)} of `key` and its subkeys; {} when
    there is no such key."""
    status, out = reg("query", key, "/s")
    values, current = {}, None
    for line in out.splitlines() if status == 0 else ():
        if line.startswith("HKEY_"):
            current = line
        elif line.startswith("    ") and current:
            name, kind, *data = line.split(None, 2)
            values[(current, name)] = (kind, data[0] if data else "")
    return values


def long_key(key):
    return key.replace("HKLM", "HKEY_LOCAL_MACHINE")


def service_registration():
    return {**registry_values(GATEWAY_KEY), **registry_values(gateway_fixtures.SOURCE_KEY)}


def installed_entries():
    """(display name, version) of every Trellium in the installed programs list."""
    values = registry_values(UNINSTALL_KEY)
    entries = []
    for (key, name), (_, data) in values.items():
        if name == "DisplayName" and data.startswith("Trellium"):
            entries.append((data, values.get((key, "DisplayVersion"), (None, None))[1]))
    return entries


def folder_state():
    """{name: bytes} of the install folder, without the stand-in's journal,
    which every engine call adds to."""
    if not FOLDER.exists():
        return None
    return {path.name: path.read_bytes() for path in FOLDER.iterdir() if path.name != "tolvane-stand-in.log"}


def prepare_folder(files):
    """Files an administrator or the engine put in the folder before."""
    FOLDER.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (FOLDER / name).write_text(text)


class Lifecycle(unittest.TestCase):
    """Each test starts from a machine without Trellium: no product, no
    "gateway" service, no install folder."""

    def setUp(self):
        self.clean()
        self.addCleanup(self.clean)
        self.logs = Path(tempfile.mkdtemp(prefix="trellium-msi-log-"))
        self.addCleanup(shutil.rmtree, self.logs, ignore_errors=True)

    @staticmethod
    def clean():
        for version in (OLDER, NEWER):
            assert msiexec("/x", f"{{{msi.product_code(version)}}}", "/qn") in (SUCCESS, UNKNOWN_PRODUCT)
        remove_gateway()
        shutil.rmtree(FOLDER, ignore_errors=True)

    def log_text(self, name):
        return (self.logs / name).read_text(errors="replace")

    def test_install_registers_as_the_program_does_starts_and_removal_leaves_the_administrators_files(self):
        # The engine's own settings keep its Start running; that file is not the package's.
        prepare_folder({"tolvane-stand-in.txt": "start=block\n"})
        self.assertEqual(install(_older), SUCCESS)
        self.assertEqual(set(folder_state()), PACKAGE_FILES | {"libtolvane.dll", "tolvane-stand-in.txt"})
        self.assertEqual((FOLDER / "trellium.exe").read_bytes(), (program_files(OLDER) / "trellium.exe").read_bytes())
        self.assertEqual((FOLDER / "libtolvane.dll").read_bytes(), STAND_IN.read_bytes())
        readme = (SOURCE / "dist" / "README.txt").read_bytes().replace(b"\n", b"\r\n")
        self.assertEqual((FOLDER / "README.txt").read_bytes(),
                         readme.replace(b"trellium-<version>-windows-x64", f"trellium-{OLDER}-windows-x64".encode()))
        self.assertEqual((FOLDER / "tolvane-stand-in.txt").read_text(), "start=block\n")
        await_state(RUNNING)
        self.assertEqual(installed_entries(), [("Trellium with the stand-in engine (tests only)", OLDER)])

        by_package = service_registration()
        self.assertEqual(by_package[(GATEWAY_KEY.replace("HKLM", "HKEY_LOCAL_MACHINE"), "ImagePath")],
                         ("REG_SZ", f'"{INSTALL_DIR}\\trellium.exe" -workdir "{INSTALL_DIR}"'))
        # The program's own registration, from the same folder.
        installed = FOLDER / "trellium.exe"
        self.assertEqual(trellium("-service", "stop", cwd=FOLDER, exe=installed), (0, "", ""))
        self.assertEqual(trellium("-service", "uninstall", cwd=FOLDER, exe=installed), (0, "", ""))
        await_state(None)
        self.assertEqual(service_registration(), {})
        self.assertEqual(trellium("-service", "install", cwd=FOLDER, exe=installed), (0, "", ""))
        by_program = service_registration()
        self.assertEqual(by_program.keys(), by_package.keys())
        for value in by_package:
            with self.subTest(value=value):
                self.assertEqual(by_package[value], by_program[value])
        self.assertEqual(trellium("-service", "start", cwd=FOLDER, exe=installed), (0, "", ""))
        await_state(RUNNING)

        # Settings and logs written while installed stay with the folder.
        (FOLDER / "config.yaml").write_text("verbose: true\n")
        (FOLDER / "gateway.log").write_text("a log line\n")
        self.assertEqual(msiexec("/x", winpath(_older), "/qn", log=self.logs / "remove.log"), SUCCESS)
        await_state(None)
        self.assertIsNone(gateway_fixtures.source_values(), "the event-log source is still there")
        self.assertEqual(folder_state(), {"tolvane-stand-in.txt": b"start=block\n", "config.yaml": b"verbose: true\n",
                                          "gateway.log": b"a log line\n"})
        self.assertEqual(installed_entries(), [])
        self.assertRegex(self.log_text("remove.log"), r"Action start [\d:]+: UnregisterService\.")

    def test_install_with_start_service_0_leaves_the_service_stopped_and_a_repair_restores_files(self):
        prepare_folder({"tolvane-stand-in.txt": "start=block\n"})
        self.assertEqual(install(_older, "START_SERVICE=0"), SUCCESS)
        self.assertEqual(service_status().state, STOPPED)
        self.assertFalse((FOLDER / "tolvane-stand-in.log").exists(), "no engine call")

        registration, files = service_registration(), folder_state()
        (FOLDER / "trellium.pdb").unlink()
        (FOLDER / "trellium.exe").write_bytes(b"damaged")
        (FOLDER / "libtolvane.dll").write_bytes(b"")
        (FOLDER / "config.yaml").write_text("verbose: true\n")
        # README.txt's repair line.
        self.assertEqual(install(_older, "REINSTALL=ALL", "REINSTALLMODE=amus"), SUCCESS)
        self.assertEqual(service_registration(), registration)
        self.assertEqual(folder_state(), {**files, "config.yaml": b"verbose: true\n"})
        self.assertEqual(service_status().state, STOPPED)

    def test_upgrade_keeps_the_configuration_and_restarts_and_a_downgrade_changes_nothing(self):
        prepare_folder({"tolvane-stand-in.txt": "start=block\n"})
        self.assertEqual(install(_older), SUCCESS)
        before = await_state(RUNNING)
        (FOLDER / "config.yaml").write_text("verbose: true\n")

        self.assertEqual(install(_newer, log=self.logs / "upgrade.log"), SUCCESS)
        after = await_state(RUNNING)
        self.assertNotEqual(after.pid, before.pid, "the service runs the new program")
        self.assertEqual((FOLDER / "config.yaml").read_text(), "verbose: true\n")
        self.assertEqual(installed_entries(), [("Trellium with the stand-in engine (tests only)", NEWER)])
        journal = (FOLDER / "tolvane-stand-in.log").read_text()
        self.assertEqual(re.findall(r"^(start|stop)-enter pid=(\d+)", journal, re.M),
                         [("start", str(before.pid)), ("stop", str(before.pid)), ("start", str(after.pid))])
        self.assertRegex(self.log_text("upgrade.log"), r"Action start [\d:]+: RemoveExistingProducts\.")
        self.assertIn("RememberServiceState: service gateway runs", self.log_text("upgrade.log"))

        registration, files = service_registration(), folder_state()
        self.assertEqual(install(_older, log=self.logs / "downgrade.log"), FATAL_ERROR)
        # Windows Installer writes the launch condition's message into the log; Wine only its end.
        self.assertRegex(self.log_text("downgrade.log"), r"Property\(S\): WIX_DOWNGRADE_DETECTED = \{")
        self.assertEqual((service_registration(), folder_state()), (registration, files))
        self.assertEqual(service_status()[:2], (RUNNING, after.pid))
        self.assertEqual(installed_entries(), [("Trellium with the stand-in engine (tests only)", NEWER)])

    def test_installdir_names_the_folder_that_upgrades_and_removal_keep_to(self):
        folder = PREFIX / "drive_c" / "Gateway"
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        self.assertEqual(install(_older, "INSTALLDIR=C:\\Gateway", "START_SERVICE=0", log=self.logs / "i.log"), SUCCESS)
        # Wine keeps no security of a file's own: the log shows what was set
        # (tests/unit/installer, the call itself).
        self.assertIn("ProtectInstallFolder: C:\\Gateway is O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
                      self.log_text("i.log"))
        self.assertEqual(install(_newer, "START_SERVICE=0"), SUCCESS)
        self.assertIsNone(folder_state())
        self.assertEqual({path.name for path in folder.iterdir()}, PACKAGE_FILES | {"libtolvane.dll"})
        image = registry_values(GATEWAY_KEY)[(GATEWAY_KEY.replace("HKLM", "HKEY_LOCAL_MACHINE"), "ImagePath")]
        # Quoted only where a space asks for it, as the program writes any command line.
        self.assertEqual(image, ("REG_SZ", r"C:\Gateway\trellium.exe -workdir C:\Gateway"))
        self.assertEqual(msiexec("/x", winpath(_newer), "/qn"), SUCCESS)
        await_state(None)
        self.assertFalse(folder.exists(), "an emptied folder of the package's goes with it")

    def test_an_upgrade_leaves_a_stopped_service_stopped(self):
        prepare_folder({"tolvane-stand-in.txt": "start=block\n"})
        self.assertEqual(install(_older), SUCCESS)
        await_state(RUNNING)
        installed = FOLDER / "trellium.exe"
        self.assertEqual(trellium("-service", "stop", cwd=FOLDER, exe=installed), (0, "", ""))
        self.assertEqual(install(_newer, log=self.logs / "upgrade.log"), SUCCESS)
        self.assertEqual(service_status().state, STOPPED)
        self.assertEqual(installed_entries(), [("Trellium with the stand-in engine (tests only)", NEWER)])
        self.assertIn("RememberServiceState: service gateway does not run", self.log_text("upgrade.log"))

    def test_a_package_without_the_engine_runs_the_one_in_the_folder_and_leaves_it(self):
        prepare_folder({"tolvane-stand-in.txt": "start=block\n"})
        shutil.copy2(STAND_IN, FOLDER / "libtolvane.dll")
        self.assertEqual(install(_bare), SUCCESS)
        await_state(RUNNING)
        self.assertEqual(installed_entries(), [("Trellium", OLDER)])
        # The same version with the engine is another package of the same
        # product: Windows Installer refuses it with 1638, Wine's msiexec takes
        # it for the installed one and does nothing; neither changes anything.
        files = folder_state()
        self.assertEqual(install(_older), WINE_SAME_PRODUCT_OTHER_PACKAGE)
        self.assertEqual((installed_entries(), folder_state()), ([("Trellium", OLDER)], files))
        self.assertEqual(msiexec("/x", winpath(_bare), "/qn"), SUCCESS)
        await_state(None)
        self.assertEqual(folder_state(), {"tolvane-stand-in.txt": b"start=block\n",
                                          "libtolvane.dll": STAND_IN.read_bytes()})

    def test_a_gateway_registered_by_hand_refuses_the_install_before_any_change(self):
        gateway_fixtures.register_test_service()
        hand_made = registry_values(GATEWAY_KEY)
        self.assertEqual(install(_older, log=self.logs / "install.log"), FATAL_ERROR)
        self.assertRegex(self.log_text("install.log"), r"Property\(S\): GATEWAY_IMAGE = ")
        self.assertEqual(registry_values(GATEWAY_KEY), hand_made)
        self.assertIsNone(folder_state())
        self.assertEqual(installed_entries(), [])

    def test_the_removal_inside_an_upgrade_leaves_the_registration_whatever_the_settings(self):
        prepare_folder({"tolvane-stand-in.txt": "start=block\n"})
        self.assertEqual(install(_older, "START_SERVICE=0"), SUCCESS)
        # Wine's sc has neither "failure" nor "config start=", and its service
        # manager keeps no recovery settings: these are the values Windows'
        # service manager keeps for them.
        restart_twice = struct.pack("<IIIII", 3600, 0, 0, 2, 0) + struct.pack("<4I", 1, 30000, 1, 90000)
        for name, kind, data in [("Start", "REG_DWORD", "3"), ("FailureActions", "REG_BINARY", restart_twice.hex()),
                                 ("FailureActionsOnNonCrashFailures", "REG_DWORD", "1"),
                                 ("DelayedAutostart", "REG_DWORD", "1")]:
            self.assertEqual(reg("add", GATEWAY_KEY, "/v", name, "/t", kind, "/d", data, "/f")[0], 0)
        registration = service_registration()
        self.assertEqual(registration[(long_key(GATEWAY_KEY), "Start")], ("REG_DWORD", "0x3"))
        (FOLDER / "config.yaml").write_text("service: [unclosed\n")

        # Windows Installer's RemoveExistingProducts removes the older version
        # with UPGRADINGPRODUCTCODE set; Wine's leaves it out (docs/wine.md),
        # so the removal is run here as Windows runs it.
        upgrading = f"UPGRADINGPRODUCTCODE={{{msi.product_code(NEWER)}}}"
        self.assertEqual(msiexec("/x", winpath(_older), upgrading, "/qn", log=self.logs / "removal.log"), SUCCESS)
        self.assertEqual(service_registration(), registration)
        self.assertEqual(service_status().state, STOPPED)
        self.assertNotRegex(self.log_text("removal.log"), r"Action start [\d:]+: UnregisterService\.")
        self.assertEqual(folder_state(), {"tolvane-stand-in.txt": b"start=block\n", "config.yaml": b"service: [unclosed\n"})
        self.assertEqual(installed_entries(), [])

    def test_a_removal_needs_neither_readable_settings_nor_a_loadable_engine(self):
        # Windows keeps a loaded engine from being deleted or written, so the
        # engine breaks while the service is stopped; a settings file may
        # break while it runs.
        cases = [
            ("a settings file that cannot be read", lambda: (FOLDER / "config.yaml").write_text("service: [unclosed\n"),
             True, {"config.yaml": b"service: [unclosed\n"}),
            ("the engine deleted", lambda: (FOLDER / "libtolvane.dll").unlink(), False, {}),
            ("an engine that cannot be loaded", lambda: (FOLDER / "libtolvane.dll").write_bytes(b""), False, {}),
        ]
        for label, breaks, running, administrators in cases:
            with self.subTest(label):
                self.clean()
                prepare_folder({"tolvane-stand-in.txt": "start=block\n"})
                self.assertEqual(install(_older, f"START_SERVICE={int(running)}"), SUCCESS)
                await_state(RUNNING if running else STOPPED)
                breaks()
                self.assertEqual(msiexec("/x", winpath(_older), "/qn", log=self.logs / "removal.log"), SUCCESS)
                await_state(None)
                self.assertIsNone(gateway_fixtures.source_values(), "the event-log source is still there")
                self.assertEqual(folder_state(), {"tolvane-stand-in.txt": b"start=block\n", **administrators})
                self.assertEqual(installed_entries(), [])
                # Only a program that cannot run leaves the removal to the package.
                self.assertEqual("could not run" in self.log_text("removal.log"), not running)

    def test_a_removal_succeeds_when_the_service_was_deleted_by_hand(self):
        prepare_folder({"tolvane-stand-in.txt": "start=block\n"})
        self.assertEqual(install(_older, "START_SERVICE=0"), SUCCESS)
        self.assertEqual(wine("sc", "delete", "gateway").returncode, 0)
        await_state(None)
        # The package looks for the service's registration before it runs
        # the program's removal, which would fail on a service that is gone.
        self.assertEqual(msiexec("/x", winpath(_older), "/qn", log=self.logs / "removal.log"), SUCCESS)
        self.assertNotIn("RemoveService", self.log_text("removal.log"))
        self.assertEqual(installed_entries(), [])
        self.assertEqual(folder_state(), {"tolvane-stand-in.txt": b"start=block\n"})

    def test_an_upgrade_puts_back_an_engine_that_is_missing_or_cannot_be_loaded(self):
        for label, breaks in [("deleted", lambda: (FOLDER / "libtolvane.dll").unlink()),
                              ("zero bytes", lambda: (FOLDER / "libtolvane.dll").write_bytes(b""))]:
            with self.subTest(label):
                self.clean()
                prepare_folder({"tolvane-stand-in.txt": "start=block\n"})
                self.assertEqual(install(_older, "START_SERVICE=0"), SUCCESS)
                breaks()
                self.assertEqual(install(_newer), SUCCESS)
                self.assertEqual((FOLDER / "trellium.exe").read_bytes(),
                                 (program_files(NEWER) / "trellium.exe").read_bytes())
                self.assertEqual((FOLDER / "libtolvane.dll").read_bytes(), STAND_IN.read_bytes())
                self.assertEqual(installed_entries(), [("Trellium with the stand-in engine (tests only)", NEWER)])
                self.assertEqual(service_status().state, STOPPED)

    def test_a_removal_that_fails_leaves_the_service_registered_whole(self):
        prepare_folder({"tolvane-stand-in.txt": "start=block\n"})
        self.assertEqual(install(_older, "START_SERVICE=0"), SUCCESS)
        registration, files = service_registration(), folder_state()
        # The program removes the service, then fails on the missing source;
        # the rollback action, scheduled before it, registers both again.
        self.assertEqual(reg("delete", EVENT_SOURCE_KEY, "/f")[0], 0)
        self.assertEqual(msiexec("/x", winpath(_older), "/qn", log=self.logs / "remove.log"), FATAL_ERROR)
        self.assertRegex(self.log_text("remove.log"), r"RemoveService: .*trellium\.exe -service uninstall failed")
        self.assertEqual(service_registration(), registration)
        self.assertEqual(folder_state(), files)
        # Windows Installer's rollback also restores the product's own
        # registration, so a second msiexec /x succeeds there. Wine's rollback
        # of a removal unpublishes the product instead (docs/wine.md); what
        # can be shown here is that the service is whole again: the program's
        # own removal now succeeds.
        installed = FOLDER / "trellium.exe"
        self.assertEqual(trellium("-service", "uninstall", cwd=FOLDER, exe=installed), (0, "", ""))
        self.assertEqual(service_registration(), {})

    def test_recovery_is_set_on_a_new_registration_unless_recovery_0(self):
        for recovery, logged in [("1", "RegisterService: recovery settings of service gateway not set, error 124"),
                                 ("0", None)]:
            with self.subTest(RECOVERY=recovery):
                self.clean()
                self.assertEqual(install(_older, "START_SERVICE=0", f"RECOVERY={recovery}", log=self.logs / "i.log"),
                                 SUCCESS)
                # Wine's service manager keeps no failure actions and refuses
                # the failure flag (error 124); tests/unit/installer shows the
                # calls made. The install goes on either way.
                found = re.search(r"RegisterService: (recovery settings|service gateway restarts).*",
                                  self.log_text("i.log"))
                self.assertEqual(found and found.group(0).strip(), logged)
                self.assertEqual(service_status().state, STOPPED)

    def test_a_failed_install_rolls_back_and_leaves_the_folders_own_files(self):
        cases = [
            # The program refuses to register with a configuration it cannot read.
            ("a broken configuration", lambda: _older, {"config.json": "{"}),
            # A package without the engine needs it in the folder already.
            ("no engine", lambda: _bare, {}),
        ]
        for label, package, files in cases:
            with self.subTest(label):
                self.clean()
                prepare_folder(files)
                log = self.logs / "failed.log"
                self.assertEqual(install(package(), log=log), FATAL_ERROR)
                self.assertRegex(self.log_text("failed.log"), r"RegisterService: .*trellium\.exe -service install failed")
                self.assertIsNone(service_status())
                self.assertIsNone(gateway_fixtures.source_values())
                self.assertEqual(folder_state() or {}, {name: text.encode() for name, text in files.items()})
                self.assertEqual(installed_entries(), [])


class Packages(unittest.TestCase):
    def test_the_name_says_which_engine_the_package_carries(self):
        self.assertEqual(_older.name, f"trellium-{OLDER}-windows-x64-stand-in-engine-TESTS-ONLY.msi")
        self.assertEqual(_bare.name, f"trellium-{OLDER}-windows-x64.msi")
        with tempfile.TemporaryDirectory() as scratch:
            other = Path(scratch) / "engine.dll"
            other.write_bytes(STAND_IN.read_bytes().replace(msi.STAND_IN_MARK, "x".encode("utf-16-le") * 16))
            self.assertEqual(build(Path(scratch), OLDER, engine=other).name,
                             f"trellium-{OLDER}-windows-x64-with-engine.msi")

    def test_same_inputs_give_the_same_bytes_and_codes_follow_version_and_content(self):
        with tempfile.TemporaryDirectory() as scratch:
            again = build(Path(scratch), OLDER)
            self.assertEqual(again.read_bytes(), _older.read_bytes())
        summaries = {package: summary(package) for package in (_older, _newer, _bare)}
        for package, info in summaries.items():
            with self.subTest(package=package.name):
                self.assertEqual((info["Created"], info["Last saved"]), ("Tue Nov 14 22:13:20 2023",) * 2)
        self.assertEqual(len({info["Revision number (UUID)"] for info in summaries.values()}), 3)
        self.assertEqual(product_code_of(_older), product_code_of(_bare))
        self.assertEqual(product_code_of(_older), f"{{{msi.product_code(OLDER)}}}")
        self.assertNotEqual(product_code_of(_newer), product_code_of(_older))

    def test_every_versioned_file_carries_its_version_and_language_as_windows_reads_them(self):
        for package, files in [(_older, {"trellium.exe": program_files(OLDER) / "trellium.exe",
                                         "libtolvane.dll": STAND_IN}),
                               (_newer, {"trellium.exe": program_files(NEWER) / "trellium.exe",
                                         "libtolvane.dll": STAND_IN}),
                               (_bare, {"trellium.exe": program_files(OLDER) / "trellium.exe"})]:
            rows = {row[2].split("|")[-1]: (row[4], row[5]) for row in msi.table_rows(package, "File")}
            for name, (version, language) in rows.items():
                with self.subTest(package=package.name, file=name):
                    if name in files:
                        fields = windows_version(files[name])
                        self.assertEqual((version, language), (fields["fixed-file-version"], fields["languages"]))
                    else:
                        self.assertEqual((version, language), ("", ""), "a file without a version resource")
        self.assertEqual(windows_version(program_files(NEWER) / "trellium.exe")["fixed-file-version"], f"{NEWER}.0")

    def test_a_program_of_another_version_than_the_package_is_refused(self):
        with self.assertRaisesRegex(msi.PackageError, f"^trellium.exe has file version {OLDER}.0, the package is {NEWER}"):
            build(_packages, NEWER, program_version=OLDER)

    def test_rollback_actions_come_before_the_actions_they_undo(self):
        sequence = {row[0]: int(row[2]) for row in msi.table_rows(_older, "InstallExecuteSequence")}
        for rollback, action in [("UnregisterServiceRollback", "UnregisterService"),
                                 ("RegisterServiceRollback", "RegisterService"),
                                 ("StartServiceRollback", "StartService"), ("StartServiceRollback", "RestartService")]:
            with self.subTest(action):
                self.assertLess(sequence[rollback], sequence[action])
                between = [name for name, at in sequence.items() if sequence[rollback] < at < sequence[action]]
                self.assertEqual([name for name in between if not name.startswith(("Set", "Start"))], [])

    def test_a_package_over_20_mb_builds_the_same_bytes_from_two_folders(self):
        with tempfile.TemporaryDirectory() as scratch:
            engine = Path(scratch) / "libtolvane.dll"
            # A stand-in padded past what the header's allocation table list can address.
            engine.write_bytes(STAND_IN.read_bytes() + os.urandom(21 * 1024 * 1024))
            first, second = Path(scratch) / "first", Path(scratch) / "second"
            first.mkdir(), second.mkdir()
            packages = [build(first, OLDER, engine=engine), build(second, OLDER, engine=engine)]
            self.assertGreater(packages[0].stat().st_size, 20 * 1024 * 1024)
            self.assertEqual(packages[0].read_bytes(), packages[1].read_bytes())
            self.assertEqual(summary(packages[0])["Created"], "Tue Nov 14 22:13:20 2023")

    def test_a_damaged_package_is_named_in_one_line(self):
        with tempfile.TemporaryDirectory() as scratch:
            package = bytearray(_older.read_bytes())
            # The allocation table's first sector points past the end of the file.
            struct.pack_into("<I", package, 0x4C, 0x7FFFFFF0)
            with self.assertRaisesRegex(compound_file.CompoundFileError, "^.+$"):
                compound_file.read_stream(package, msi.SUMMARY_STREAM)

    def test_rollback_actions_run_in_the_script_for_rollback_only(self):
        types = msi.action_types(_older)
        rollback = [name for name in types if name.endswith("Rollback")]
        self.assertEqual(len(rollback), 3)
        for name in rollback:
            with self.subTest(name):
                self.assertEqual(types[name] & 0x500, 0x500)

    def test_an_engine_that_cannot_be_read_is_named(self):
        with self.assertRaisesRegex(msi.PackageError, "^cannot read the engine /nonexistent/libtolvane.dll: "):
            build(_packages, OLDER, engine=Path("/nonexistent/libtolvane.dll"))

    def test_a_version_windows_installer_cannot_compare_is_refused(self):
        for version in ("256.0.0", "1.0", "1.0.0-rc1", "1.0.65536"):
            with self.subTest(version), self.assertRaisesRegex(msi.PackageError, "major.minor.build"):
                build(_packages, version, program_version=OLDER)


def windows_version(image):
    """The version resource as Windows reads it (tests/e2e/helpers/image_resources.cc)."""
    result = wine(BIN / "image_resources.exe", winpath(image))
    out = result.stdout.decode("utf-8")
    assert result.returncode == 0, out
    return dict(line.split(": ", 1) for line in out.partition("manifest:\n")[0].splitlines())


def summary(package):
    out = subprocess.run(["msiinfo", "suminfo", str(package)], check=True, capture_output=True, text=True,
                         env={**os.environ, "TZ": "UTC"}).stdout
    return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)


def product_code_of(package):
    out = subprocess.run(["msiinfo", "export", str(package), "Property"], check=True, capture_output=True,
                         text=True).stdout
    return re.search(r"^ProductCode\t(\S+)$", out, re.M).group(1)


if __name__ == "__main__":
    unittest.main()
