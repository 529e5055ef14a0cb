"""Runs trellium.exe and Wine's own tools in the end-to-end prefix.

Every test module imports this; ctest sets WINEPREFIX, TRELLIUM_BIN and
TRELLIUM_SOURCE (see cmake/tests_windows.cmake).
"""
import atexit
import os
import shutil
import subprocess
import tempfile
import time
from contextlib import contextmanager
from pathlib import Path

BIN = Path(os.environ["TRELLIUM_BIN"])
SOURCE = Path(os.environ["TRELLIUM_SOURCE"])
PREFIX = Path(os.environ["WINEPREFIX"])
EXE = BIN / "trellium.exe"
STAND_IN = BIN / "libtolvane.dll"

BASE_ENV = {
    **{k: v for k, v in os.environ.items() if not k.startswith("GATEWAY_")},
    "WINEPREFIX": str(PREFIX),
    "WINEDLLOVERRIDES": "mscoree,mshtml=",
    "WINEDEBUG": "-all",
}


def winpath(path) -> str:
    """The Windows form of a Linux path, as Wine's Z: drive shows it."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


_holder = None


def _start_holder(env, stderr=subprocess.DEVNULL):
    return subprocess.Popen(["wine", str(BIN / "holder.exe")], env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=stderr)


def _stop_holder(holder):
    holder.stdin.close()
    try:
        holder.wait(timeout=30)
    except subprocess.TimeoutExpired:
        holder.kill()


def keep_wine_running():
    """Keeps one ordinary process alive, so Wine and its service manager stay
    up between the test's own processes: a cold start of Wine takes seconds."""
    global _holder
    if _holder is None or _holder.poll() is not None:
        _holder = _start_holder(BASE_ENV)


def _release_wine():
    global _holder
    if _holder is not None:
        _stop_holder(_holder)
        _holder = None


atexit.register(_release_wine)


def wine(program, *args, cwd=None, env=None, timeout=120, stdin=subprocess.DEVNULL):
    """Runs a Windows program (a path or a name Wine knows, like reg or sc)."""
    keep_wine_running()
    full_env = dict(BASE_ENV)
    full_env.update(env or {})
    return subprocess.run(["wine", str(program), *map(str, args)], cwd=cwd, env=full_env,
                          capture_output=True, timeout=timeout, stdin=stdin)


def trellium(*args, cwd=None, env=None, timeout=120, exe=EXE):
    """Runs trellium.exe; returns (exit status, stdout text, stderr text)."""
    result = wine(exe, *args, cwd=cwd, env=env, timeout=timeout)
    return (result.returncode, result.stdout.decode("utf-8", "replace"),
            result.stderr.decode("utf-8", "replace"))


def reg(*args):
    """reg.exe in the prefix; returns (status, stdout text)."""
    result = wine("reg", *args)
    return result.returncode, result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def shutdown_wine():
    subprocess.run(["wineserver", "-k"], env=BASE_ENV, capture_output=True)
    subprocess.run(["wineserver", "-w"], env=BASE_ENV, capture_output=True, timeout=60)


@contextmanager
def install_dir(name="gw", with_engine=True, files=None):
    """A fresh folder holding trellium.exe (and the stand-in engine), like a
    folder an administrator deploys to. `files` maps names to text contents."""
    root = Path(tempfile.mkdtemp(prefix="trellium-e2e-"))
    folder = root / name
    folder.mkdir(parents=True)
    shutil.copy2(EXE, folder / "trellium.exe")
    if with_engine:
        shutil.copy2(STAND_IN, folder / "libtolvane.dll")
    for file_name, text in (files or {}).items():
        (folder / file_name).write_text(text)
    try:
        yield folder
    finally:
        shutil.rmtree(root, ignore_errors=True)


@contextmanager
def wine_session(trace_events=False):
    """A running Wine for service tests: Wine ends its service manager when no
    ordinary process is left, so a holder process stays alive meanwhile. With
    `trace_events`, the session is started with the event-log trace channels and
    `session.trace()` returns what Wine wrote there so far."""
    _release_wine()
    shutdown_wine()
    log = tempfile.NamedTemporaryFile(prefix="trellium-wine-", suffix=".log", delete=False)
    env = dict(BASE_ENV)
    if trace_events:
        env["WINEDEBUG"] = "-all,+eventlog,fixme+advapi"
    holder = _start_holder(env, stderr=log)

    class Session:
        @staticmethod
        def trace():
            with open(log.name, "rb") as f:
                return f.read().decode("utf-8", "replace")

    try:
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not (PREFIX / "system.reg").exists():
            time.sleep(0.1)
        yield Session()
    finally:
        _stop_holder(holder)
        shutdown_wine()
        log.close()
        os.unlink(log.name)
