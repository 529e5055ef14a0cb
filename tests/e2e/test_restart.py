"""-service restart of trellium.exe while the engine's Start returns only after
its Stop (the stand-in in block mode, start_after_stop_ms later). The engine
worker of the old process must not stop the instance that the restart began
in a new process, and the old process must end cleanly."""
import re
import time
import unittest

from harness import (SERVICE_RUNNING, await_service, install_dir, process_end, remove_gateway, service_status,
                     stand_in_journal, trellium, wine_session)

# Wine's reports of a crash: its own line and the debugger's.
FAULT = re.compile(r"Unhandled (page fault|exception)|page fault", re.I)


def action(folder, word):
    return trellium("-service", word, cwd=folder, exe=folder / "trellium.exe")


def calls_by_process(folder, call):
    """How often each process entered `call` ("start" or "stop"), by pid."""
    counts = {}
    for line in stand_in_journal(folder):
        if m := re.match(rf"{call}-enter pid=(\d+) ", line):
            counts[int(m.group(1))] = counts.get(int(m.group(1)), 0) + 1
    return counts


def await_journal(folder, condition, seconds=30):
    deadline = time.monotonic() + seconds
    while not condition(stand_in_journal(folder)):
        if time.monotonic() > deadline:
            raise AssertionError(f"journal never got there: {stand_in_journal(folder)}")
        time.sleep(0.05)


class RestartWhileTheEngineEnds(unittest.TestCase):
    def test_the_new_instance_keeps_running(self):
        for after_stop_ms in (0, 300, 1500):
            settings = f"start=block\nstart_after_stop_ms={after_stop_ms}\n"
            with self.subTest(start_after_stop_ms=after_stop_ms), \
                    install_dir(files={"tolvane-stand-in.txt": settings}) as folder, \
                    wine_session(trace_events=True) as session:
                try:
                    self.restart_and_watch(folder, session)
                finally:
                    remove_gateway()

    def restart_and_watch(self, folder, session):
        self.assertEqual(action(folder, "install"), (0, "", ""))
        self.assertEqual(action(folder, "start"), (0, "", ""))
        old = await_service(lambda s: s is not None and s.state == SERVICE_RUNNING).pid
        await_journal(folder, lambda lines: any(line.startswith("start-enter") for line in lines))

        with process_end(old) as old_end:
            self.assertEqual(action(folder, "restart"), (0, "", ""))
            self.assertEqual(old_end(), 0, "the old process did not end with status 0")

        new = await_service(lambda s: s is not None and s.state == SERVICE_RUNNING).pid
        self.assertNotEqual(new, old)
        watch_until = time.monotonic() + 3
        while time.monotonic() < watch_until:
            self.assertEqual(service_status()[:2], (SERVICE_RUNNING, new))  # state and process
            time.sleep(0.1)

        self.assertEqual(calls_by_process(folder, "stop"), {old: 1})
        self.assertEqual(calls_by_process(folder, "start"), {old: 1, new: 1})
        self.assertIsNone(FAULT.search(session.trace()), session.trace())


if __name__ == "__main__":
    unittest.main()
