"""The service runner in a service of its own (runner_service.exe) under Wine's
service manager, its handler and its calls to the service manager failing on
demand: the exit codes that each ending leaves in the service manager, and
what Run returns."""
import tempfile
import time
import unittest
from contextlib import contextmanager
from pathlib import Path

from harness import (BIN, SERVICE_RUNNING, SERVICE_STOPPED, await_service, await_state, service_status, wine,
                     wine_session, winpath)

NAME = "trellium-runner"
SERVICE_SPECIFIC_ERROR = 1066
EXCEPTION_IN_SERVICE = 1064
SERVICE_DOES_NOT_EXIST = 1060


def await_file(path, seconds=30):
    deadline = time.monotonic() + seconds
    while not path.exists():
        if time.monotonic() > deadline:
            return None
        time.sleep(0.1)
    time.sleep(0.1)  # written with one call, but let the writer close it
    return path.read_text()


class RunnerService(unittest.TestCase):
    def setUp(self):
        session = wine_session()
        session.__enter__()
        self.addCleanup(session.__exit__, None, None, None)
        self.result = Path(tempfile.mkdtemp(prefix="trellium-runner-")) / "result.txt"

    @contextmanager
    def service(self, *arguments):
        """runner_service.exe registered with `arguments` after the result
        file, and started; removed again after the block."""
        command = " ".join([f'"{winpath(BIN / "runner_service.exe")}"', f'"{winpath(self.result)}"', *arguments])
        self.assertEqual(wine("sc", "create", NAME, "binPath=", command).returncode, 0)
        try:
            wine("sc", "start", NAME)
            yield
        finally:
            status = service_status(NAME)
            if status is not None and status.state != SERVICE_STOPPED and status.pid:
                wine("taskkill", "/F", "/PID", status.pid)
            wine("sc", "delete", NAME)
            await_service(lambda s: s is None, name=NAME)
            self.result.unlink(missing_ok=True)

    def test_exit_code_of_each_ending(self):
        cases = [
            # arguments, stopped from outside, (Win32 exit code, service exit code), what Run returned
            (["runs"], True, (0, 0), "ok"),
            (["start-fails"], False, (SERVICE_SPECIFIC_ERROR, 1), "no start"),
            (["stop-fails"], True, (SERVICE_SPECIFIC_ERROR, 2), "no stop"),
            (["refuses-running", "6"], False, (SERVICE_SPECIFIC_ERROR, 6), "ok"),
            (["refuses-running", "0"], False, (SERVICE_SPECIFIC_ERROR, EXCEPTION_IN_SERVICE), "ok"),
        ]
        for arguments, stop, codes, returned in cases:
            with self.subTest(arguments=arguments), self.service(*arguments):
                if stop:
                    await_state(SERVICE_RUNNING, name=NAME)
                    wine(BIN / "service_query.exe", "control", NAME, "1")
                stopped = await_state(SERVICE_STOPPED, name=NAME)
                self.assertEqual((stopped.win32_exit, stopped.service_exit), codes)
                self.assertEqual(await_file(self.result), returned)

    def test_failed_registration_is_what_run_returns(self):
        with self.service("register-fails", str(SERVICE_DOES_NOT_EXIST)):
            returned = await_file(self.result)
        self.assertIsNotNone(returned, "Run did not return")
        lines = returned.splitlines()
        self.assertEqual(lines[0], "Service does not exist.")
        self.assertIn("trellium::servicemanager::", "\n".join(lines[1:]), "no call stack")


if __name__ == "__main__":
    unittest.main()
