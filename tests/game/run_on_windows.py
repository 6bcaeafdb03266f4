#!/usr/bin/python3
"""Runs the Windows build of the game's expectations (game_expectations.exe,
from `make windows`) under a Wine and on a display of its own, and ends with
its exit code.  Arguments after the program go to doctest.

    /usr/bin/python3 tests/game/run_on_windows.py build-windows/game_expectations.exe [doctest options]"""

import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows"))
import wine  # noqa: E402
from wine import harness  # noqa: E402


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program, options = os.path.abspath(sys.argv[1]), sys.argv[2:]
    if not os.path.isfile(program):
        sys.exit("missing: %s (build it with `make windows`)" % program)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    display = harness.Display(accessibility_bus=False)
    # Without a window manager Wine waits 2 s for each hidden or destroyed
    # window to be withdrawn, and the program makes a window for each case.
    manager = harness.WindowManager()
    prefix = wine.Wine()
    try:
        display.start()
        manager.start()
        prefix.start()
        code, out, err = prefix.run(program, options, timeout=1000)
    finally:
        prefix.stop()
        manager.stop()
        display.stop()
    sys.stdout.write(out)
    sys.stderr.write(err)
    sys.exit(code)


if __name__ == "__main__":
    main()
