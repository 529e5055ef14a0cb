"""How a launch that Wine itself failed is told from a program that failed.

Wine now and then cannot set up a new process: at its very start, before any
of the program ran, the address that Windows keeps for the shared user data is
taken already (seen about once in a few thousand launches). The process then
ends with status 1, and under WINEDEBUG=-all without a word, so every launch
turns on the one channel that prints Wine's line for it. Wine's launcher, for
its part, prints "Application could not be started" when it failed to start a
program. tools/wine/run.sh tells the first case the same way.
"""
import re

START_FAILURE_CHANNEL = "err+virtual"
_START_FAILURE = re.compile(rb"^err:virtual:\w+ wine: failed to map the shared user data", re.M)
_LAUNCH_FAILURE = b"Application could not be started"
LAUNCH_ATTEMPTS = 3


def with_start_failure_channel(winedebug):
    """`winedebug` with the channel of Wine's start-up failure turned on."""
    return winedebug + "," + START_FAILURE_CHANNEL


def did_not_start(stdout, stderr):
    """Wine failed to start the program whose output this is: none of it ran."""
    return stdout.startswith(_LAUNCH_FAILURE) or _START_FAILURE.search(stderr) is not None
