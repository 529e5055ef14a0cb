"""Soak: full lives of the "gateway" service one after another, under Wine,
with the real trellium.exe and the stand-in engine: install, start, stop,
uninstall, each life checked on its own. What only shows after many lives
shows here: a registration, an event source or a process left behind, a
second Stop, a lost or doubled event, a stop that returns early.

SOAK_CYCLES sets the number of lives (default 10). Runs in the end-to-end
environment (WINEPREFIX, TRELLIUM_BIN, TRELLIUM_SOURCE; tests/e2e/harness.py).
Prints a line per life and a summary; exits with status 1 when a life failed
or something was left behind.
"""
import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

from harness import (EVENT_SOURCE_KEY, SERVICE_RUNNING, SERVICE_STOPPED, await_service,  # noqa: E402
                     event_entries, install_dir, reg, remove_gateway, service_status, stand_in_journal,
                     trellium, wine_session, winpath)

INFORMATION = 4
LIFE_EVENTS = [(INFORMATION, 1, "Running under service manager."), (INFORMATION, 1, "I'm Stopping!"),
               (INFORMATION, 1, "Stopped!")]


class LifeFailed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise LifeFailed(what)


def action(folder, word):
    """`trellium.exe -service WORD` as an administrator runs it in the folder."""
    return trellium("-service", word, cwd=folder, exe=folder / "trellium.exe")


def service_processes(folder):
    """Linux ids of the processes running trellium.exe as a service from
    `folder`: Wine shows a process's Windows command line as its own."""
    marker = (winpath(folder / "trellium.exe") + "\0-workdir\0").encode()
    found = []
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            with open(f"/proc/{entry.name}/cmdline", "rb") as f:
                if f.read().startswith(marker):
                    found.append(int(entry.name))
        except OSError:
            continue  # the process ended meanwhile
    return found


def await_no_service_process(folder, seconds=30):
    deadline = time.monotonic() + seconds
    while service_processes(folder):
        check(time.monotonic() < deadline, f"the service's process is still there after it stopped: "
                                           f"{service_processes(folder)}")
        time.sleep(0.1)


def wine_complaints(session, since):
    """Lines that Wine wrote since offset `since` of the trace, other than the
    event-log ones: an unhandled exception or a crash report shows up there."""
    lines = session.trace()[since:].splitlines()
    return [line for line in lines if line.strip() and ":eventlog:" not in line and ":advapi:ReportEventW" not in line]


def live_once(folder, session):
    """One life of the service; raises LifeFailed at the first thing amiss."""
    journal_before = len(stand_in_journal(folder))
    events_before = len(event_entries(session.trace()))

    installed = action(folder, "install")
    check(installed == (0, "", ""), f"install: {installed}")
    started = action(folder, "start")
    check(started == (0, "", ""), f"start: {started}")
    running = await_service(lambda s: s is not None and s.state in (SERVICE_RUNNING, SERVICE_STOPPED))
    check(running.state == SERVICE_RUNNING, f"after start: {running}")

    stopped = action(folder, "stop")
    journal_at_stop = stand_in_journal(folder)[journal_before:]
    check(stopped == (0, "", ""), f"stop: {stopped}")
    after_stop = service_status()
    check(after_stop == (SERVICE_STOPPED, 0, 0, 0), f"after stop (state, process, exit codes): {after_stop}")
    check("stop-return" in journal_at_stop, f"stop reported success before the engine's Stop returned: "
                                            f"{journal_at_stop}")
    await_no_service_process(folder)

    calls = [line.split()[:2] for line in stand_in_journal(folder)[journal_before:] if "-enter " in line]
    check(sorted(c[0] for c in calls) == ["start-enter", "stop-enter"], f"engine calls {calls}")
    check({c[1] for c in calls} == {f"pid={running.pid}"}, f"engine calls {calls} not in the service's "
                                                           f"process {running.pid}")
    events = [(e.type, e.event_id, e.message) for e in event_entries(session.trace())[events_before:]]
    check(events == LIFE_EVENTS, f"events {events}")

    uninstalled = action(folder, "uninstall")
    check(uninstalled == (0, "", ""), f"uninstall: {uninstalled}")
    await_service(lambda s: s is None)
    check(reg("query", EVENT_SOURCE_KEY)[0] != 0, "event-log source left after uninstall")


def main():
    lives = int(os.environ.get("SOAK_CYCLES", "10"))
    if lives < 1:
        sys.exit("SOAK_CYCLES must be at least 1")
    failures = []
    times = []
    with install_dir(files={"tolvane-stand-in.txt": "start=block\n"}) as folder, \
            wine_session(trace_events=True) as session:
        remove_gateway()  # a registration left by an earlier, failed run
        began = time.monotonic()
        for life in range(1, lives + 1):
            start = time.monotonic()
            trace_before = len(session.trace())
            try:
                live_once(folder, session)
                outcome = "ok"
            except (LifeFailed, AssertionError) as failure:
                failures.append((life, str(failure)))
                complaints = wine_complaints(session, trace_before)
                outcome = f"FAILED: {failure}" + "".join(f"\n  wine: {line}" for line in complaints[-40:])
                remove_gateway()
            times.append(time.monotonic() - start)
            print(f"life {life}/{lives}: {outcome} ({times[-1]:.1f} s)", flush=True)
        total = time.monotonic() - began

        left = []
        if service_status() is not None:
            left.append("the service gateway")
        if reg("query", EVENT_SOURCE_KEY)[0] == 0:
            left.append("the event-log source key " + EVENT_SOURCE_KEY)
        if service_processes(folder):
            left.append(f"service processes {service_processes(folder)}")

    print(f"soak: {lives} lives in {total:.0f} s, {total / lives:.1f} s a life, slowest {max(times):.1f} s")
    for life, failure in failures:
        print(f"soak: life {life} failed: {failure}")
    for thing in left:
        print(f"soak: left behind: {thing}")
    print(f"soak: {lives - len(failures)} passed, {len(failures)} failed", flush=True)
    return 1 if failures or left else 0


if __name__ == "__main__":
    sys.exit(main())
