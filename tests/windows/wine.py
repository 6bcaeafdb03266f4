"""Runs the Windows build under Wine for the tests, on a display of the test's own.

Each test process gets:
  - a Wine prefix of its own in its temporary folder, a copy of the prefix
    that the run's fixture booted once with wineboot (`--make-prefix`), or
    booted here when none is given (Mono and Gecko are never offered, no menu
    entries are written, a crash ends the program instead of opening the
    debugger's dialog, and the message box's font "MS UI Gothic" is replaced
    by BIZ UDPGothic so that Japanese in a path can be read; none of this
    reaches any other prefix); a case may ask for a copy no earlier case has
    touched (fresh());
  - one Wine server kept alive for the whole run, so that each program starts
    in well under a second;
  - an Xvfb display (the real-window tests' own Display, without their
    accessibility bus, which no Windows program joins), and openbox where a
    test asks for a window manager.
Wine runs with WINEDEBUG=-all, so nothing it prints is for the tests to
tolerate: a test may expect a program's output to be exactly its own.

Run a script on its own with
    /usr/bin/python3 tests/windows/test_window.py \
        --exe-dir build-windows --files files --build-art build/art [--shots DIR] \
        [--booted-prefix DIR] [unittest names]
and boot a prefix for the scripts to copy with
    /usr/bin/python3 tests/windows/wine.py --make-prefix DIR
"""

import argparse
import json
import os
import queue
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
import harness  # noqa: E402
from harness import TIMEOUT, HarnessError, bound, wait_for  # noqa: E402,F401

# The window class the game registers, which the probe looks the window up by.
GAME_WINDOW_CLASS = "WenderlowGameWindow"

# The registry settings of the test prefix, imported once by regedit.
_SETTINGS = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS UI Gothic"="BIZ UDPGothic"
"""


class Wine:
    """A Wine prefix of this process's own, with its server kept running."""

    def __init__(self, root=None, prefix=None):
        self.root = root or tempfile.mkdtemp(prefix="wenderlow-wine-")
        self.prefix = prefix or os.path.join(self.root, "prefix")
        self.server = None
        self.keeper = None
        self.desktop = None

    def env(self, extra=None):
        env = dict(os.environ)
        env.update({
            "WINEPREFIX": self.prefix,
            # Debian's wrapper would otherwise print its "wine32 is missing"
            # hint at every start, and Wine its fixme lines.
            "WINEDEBUG": "-all",
            # No Mono or Gecko installer, no .desktop files in the user's menu.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            # Under LANG=C a working folder with Japanese in its name is lost
            # and the program starts in C:\windows.
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        env.pop("WINELOADERNOEXEC", None)
        env.update(extra or {})
        return env

    def _log(self, name):
        return open(os.path.join(self.root, name), "a")

    def start(self, timeout=180, booted=None):
        """Starts the server on a copy of the booted prefix, or on a prefix
        booted here when there is none."""
        if booted:
            # Copied as this user's: Wine refuses a prefix that is not theirs.
            shutil.copytree(booted, self.prefix, symlinks=True)
        else:
            os.makedirs(self.prefix)
        # The server first, in the foreground of a process of ours, so that it
        # ends with the test should the test be killed. It needs the prefix's
        # folder: without one it ends at once, and each program then starts a
        # server of its own, which goes a few seconds after its last program,
        # and a program started as it goes fails with exit code 1 and not a
        # word. On a new prefix -p keeps it up between programs; on a booted
        # one a persistent server never lets its first program start (Wine
        # 8), so a program of ours keeps the session up instead.
        with self._log("wineserver.log") as log:
            self.server = harness._spawn(["wineserver", "-f"] + ([] if booted else ["-p"]), env=self.env(),
                                         stdout=log, stderr=subprocess.STDOUT)
        # A program started before it listens would start another server.
        wait_for("the Wine server to listen", self._server_listens, timeout)
        if booted:
            self._keep_session(timeout)
            return self
        # wineboot prints a few lines when it makes the prefix; they go to a log.
        with self._log("wineboot.log") as log:
            done = subprocess.run(["wineboot", "-i"], env=self.env(), stdout=log,
                                  stderr=subprocess.STDOUT, timeout=bound(timeout))
        if done.returncode != 0:
            raise HarnessError("wineboot failed (exit %d): %s" % (done.returncode, self.log("wineboot.log")))
        settings = os.path.join(self.root, "settings.reg")
        with open(settings, "w") as f:
            f.write(_SETTINGS)
        rc, out, err = self.run("regedit", ["/S", self.windows_path(settings)], timeout=timeout)
        if rc != 0 or out or err:
            raise HarnessError("regedit failed (exit %d): %r %r" % (rc, out, err))
        return self

    def _keep_session(self, timeout):
        """Starts cmd, reading from a pipe of ours until stop(), and waits
        for its answer: the session has started once it runs."""
        self.keeper = self.spawn("cmd", stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        self.keeper.stdin.write(b"echo session-%OS%\r\n")
        self.keeper.stdin.flush()
        answer = b""
        deadline = time.monotonic() + bound(timeout)
        while b"session-Windows_NT" not in answer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.keeper.stdout], [], [], left)[0]:
                raise HarnessError("the session's cmd did not answer within %d s" % bound(timeout))
            chunk = os.read(self.keeper.stdout.fileno(), 4096)
            if not chunk:
                raise HarnessError("the session's cmd ended (exit %s)" % self.keeper.wait())
            answer += chunk
        # And the desktop, as wineboot starts it on a new prefix: its
        # display's keys are then in the registry before a case reads it.
        self.desktop = self.spawn("explorer", ["/desktop"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        wait_for("the desktop's display in the registry",
                 lambda: self.run("reg", ["query", r"HKLM\Hardware\DEVICEMAP\VIDEO"])[0] == 0, timeout)

    def _server_listens(self):
        """Whether this prefix's server has made its socket: the prefix's
        file "wineserver" names its folder in the temporary folder, which
        holds server-<device>-<inode of the prefix>/socket."""
        if self.server.poll() is not None:
            raise HarnessError("wineserver ended (exit %s): %s" % (self.server.returncode,
                                                                   self.log("wineserver.log")))
        try:
            with open(os.path.join(self.prefix, "wineserver")) as f:
                folder = f.read().strip()
        except OSError:
            return False
        prefix = os.stat(self.prefix)
        return os.path.exists(os.path.join(tempfile.gettempdir(), folder,
                                           "server-%x-%x" % (prefix.st_dev, prefix.st_ino), "socket"))

    def log(self, name):
        return harness._read_log(os.path.join(self.root, name))

    @staticmethod
    def windows_path(path):
        """A Linux path as a program under Wine sees it (drive Z: is /)."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def command(self, program, args=()):
        return ["wine", program] + list(args)

    def spawn(self, program, args=(), cwd=None, env=None, **options):
        """Starts a program under Wine; returns its Popen (the wine process,
        which ends with the program and returns its exit code)."""
        return harness._spawn(self.command(program, args), cwd=cwd, env=self.env(env), **options)

    def run(self, program, args=(), cwd=None, env=None, timeout=120, input=None):
        """Runs a program to its end; returns (exit code, stdout, stderr) as text."""
        timeout = bound(timeout)
        process = self.spawn(program, args, cwd=cwd, env=env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = process.communicate(input=(input or "").encode(), timeout=timeout)
        except subprocess.TimeoutExpired:
            harness._stop(process)
            raise HarnessError("%s did not end within %d s" % (program, timeout))
        return process.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")

    def stop(self):
        if self.keeper is not None:
            self.keeper.stdin.close()
            harness._stop(self.keeper)
            self.keeper = None
        harness._stop(self.desktop)
        self.desktop = None
        if self.server is not None:
            subprocess.run(["wineserver", "-k"], env=self.env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=bound(TIMEOUT))
            harness._stop(self.server)
            self.server = None
        shutil.rmtree(self.root, ignore_errors=True)


class Probe:
    """tests/windows/a11y_probe.exe running beside the game: it reads the
    game's window from another process, as a screen reader or a test robot
    would, and reports what it reads and the events it hears as JSON lines."""

    def __init__(self, wine, program):
        self.wine = wine
        self.program = program
        self.process = None
        self.replies = queue.Queue()
        self.events = []
        self._lock = threading.Lock()
        self._errors = []
        self._next = 0

    def start(self, timeout=TIMEOUT):
        self.process = self.wine.spawn(self.program, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()
        self.request("hello", timeout=timeout)
        return self

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8", "replace").strip()
            if not line:
                continue
            try:
                message = json.loads(line)
            except ValueError:
                self._errors.append("not JSON: %r" % line)
                continue
            if "event" in message:
                with self._lock:
                    self.events.append(message)
            else:
                self.replies.put(message)

    def _read_errors(self):
        for raw in self.process.stderr:
            self._errors.append(raw.decode("utf-8", "replace").rstrip())

    def request(self, *words, timeout=TIMEOUT):
        """Sends one command; returns the probe's answer to it (a dict). An
        answer with "error" raises HarnessError."""
        timeout = bound(timeout)
        if self.process.poll() is not None:
            raise HarnessError("the probe ended (exit %s): %s" % (self.process.returncode, self._errors))
        self._next += 1
        ticket = self._next
        line = " ".join([str(ticket)] + [str(w) for w in words]) + "\n"
        self.process.stdin.write(line.encode("utf-8"))
        self.process.stdin.flush()
        while True:
            try:
                reply = self.replies.get(timeout=timeout)
            except queue.Empty:
                raise HarnessError("the probe did not answer %r within %d s (its errors: %s)"
                                   % (" ".join(map(str, words)), timeout, self._errors)) from None
            if reply.get("ticket") == ticket:
                break
        if "error" in reply:
            raise HarnessError("the probe could not %r: %s" % (" ".join(map(str, words)), reply["error"]))
        return reply

    def events_since(self, mark):
        with self._lock:
            return list(self.events[mark:])

    def mark(self):
        """A place in the events: every event the game raised before it comes
        before it, since the probe writes out the events it was told of
        before it answers a later command."""
        self.request("hello")
        with self._lock:
            return len(self.events)

    def sync(self):
        """Waits until the game's thread has dealt with every message posted
        to it so far (a BM_CLICK, the press a default action posts), and the
        probe has reported every event the game raised meanwhile.

        The probe's "sync" calls the window's accessible object, and a call
        from another process reaches the game as a message posted to its
        thread, behind those before it (COM in a single-threaded apartment);
        then "hello" comes back once the probe has written out the events
        it was told of before it."""
        status = self.request("sync")["hr"]
        if status != 0:
            raise HarnessError("the game did not answer the probe's call (0x%08x)" % (status & 0xFFFFFFFF))
        self.request("hello")

    def wait_for_event(self, what, condition, since, timeout=TIMEOUT):
        def probe():
            return next((e for e in self.events_since(since) if condition(e)), None)
        return wait_for(what, probe, timeout)

    def errors(self):
        return list(self._errors)

    def stop(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            try:
                self.process.stdin.write(b"0 quit\n")
                self.process.stdin.flush()
                self.process.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                pass
        harness._stop(self.process)
        self.process = None


# ------------------------------------------------------------ the run's prefix

def make_prefix(folder, timeout=180):
    """Boots the prefix that the run's scripts copy, in folder (the run's
    fixture does, once): a new one each time, left with no program running
    and its registry written out."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.dirname(os.path.abspath(folder)), exist_ok=True)
    booting = Wine(prefix=os.path.abspath(folder))
    try:
        booting.start(timeout)
        # -k ends its programs, then the server, which writes out the registry.
        subprocess.run(["wineserver", "-k"], env=booting.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=bound(TIMEOUT))
        booting.server.wait(bound(TIMEOUT))
        booting.server = None
        with open(os.path.join(folder, "user.reg"), encoding="utf-8", errors="replace") as f:
            if '"ShowCrashDialog"=dword:00000000' not in f.read():
                raise HarnessError("the booted prefix's registry lacks the test settings")
    finally:
        booting.stop()


# ------------------------------------------------------------ running a script

ARGS = None
WINE = None
# The folder of the script's prefixes, and whether a case has had WINE yet.
RUN_DIR = None
_WINE_TAKEN = False


def fresh():
    """A prefix that no earlier case of the script has touched: the one main()
    started for the first case, a new copy for each case after it."""
    global WINE, _WINE_TAKEN
    if _WINE_TAKEN:
        WINE.stop()
        WINE = Wine(tempfile.mkdtemp(prefix="wine-", dir=RUN_DIR)).start(booted=ARGS.booted_prefix)
    _WINE_TAKEN = True
    return WINE


def parse_args(argv=None):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe-dir", required=True,
                        help="the cross build's folder, holding Wenderlow.exe and the test programs")
    parser.add_argument("--files", required=True, help="folder to offer the game as files/")
    parser.add_argument("--build-art", required=True,
                        help="the host tree's art folder, holding the embedded pictures as PNG")
    parser.add_argument("--shots", default=None, help="folder where screenshots worth a look are saved")
    parser.add_argument("--booted-prefix", default=None,
                        help="a prefix booted by --make-prefix, copied for each script; without it each boots its own")
    args, rest = parser.parse_known_args(argv)
    args.exe_dir = os.path.abspath(args.exe_dir)
    args.files = os.path.abspath(args.files)
    args.build_art = os.path.abspath(args.build_art)
    args.game = os.path.join(args.exe_dir, "Wenderlow.exe")
    args.probe = os.path.join(args.exe_dir, "tests", "windows", "a11y_probe.exe")
    for path in (args.game, args.probe):
        if not os.path.isfile(path):
            parser.error("missing: %s (build it with `make windows`)" % path)
    if not os.path.isdir(args.files):
        parser.error("not a folder: %s" % args.files)
    # The real-window helpers (screens.py) find the pictures here.
    harness.ARGS = args
    return args, rest


def main(screen="1024x768x24"):
    """Runs the unittest cases of the calling script in a Wine and on a
    display of their own."""
    import unittest
    global ARGS, WINE, RUN_DIR
    ARGS, rest = parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    display = harness.Display(screen=screen, accessibility_bus=False)
    RUN_DIR = tempfile.mkdtemp(prefix="wenderlow-wine-")
    WINE = Wine(tempfile.mkdtemp(prefix="wine-", dir=RUN_DIR))
    try:
        display.start()
        WINE.start(booted=ARGS.booted_prefix)
        print("display %s, Wine prefix %s" % (display.name, WINE.prefix), flush=True)
        program = unittest.main(module="__main__", argv=[sys.argv[0]] + rest, exit=False,
                                testRunner=harness.test_runner())
        ok = program.result.wasSuccessful()
    finally:
        WINE.stop()
        display.stop()
        shutil.rmtree(RUN_DIR, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    _parser = argparse.ArgumentParser(description="Boots the Wine prefix that the run's scripts copy.")
    _parser.add_argument("--make-prefix", required=True, metavar="DIR")
    make_prefix(_parser.parse_args().make_prefix)
