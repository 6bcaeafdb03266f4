"""Drives the real Wenderlow window the way a player does.

Each test process gets its own Xvfb display, its own D-Bus session and its own
accessibility bus, so several of these tests can run side by side.  Input goes
through the X server (xdotool, XTEST), and what the player sees is read back
from the accessibility tree and from screenshots.

Run a script on its own with
    /usr/bin/python3 tests/realwindow/test_playthrough.py \
        --program build/Project1 --files files [--build-art build/art] [--shots DIR] \
        [unittest names]
It needs Debian's xvfb, xdotool, x11-utils, imagemagick, dbus, at-spi2-core
and python3-pyatspi; test_window_manager.py also needs openbox, test_wayland.py
weston and qt6-wayland.

Nothing here waits for a fixed time: on a loaded machine no time is long
enough.  Before it acts, a test waits for a sign that the program is ready
(the window active, the box holding the keyboard); after an action it waits
for the action's effect; and where an input must do nothing, it waits for the
game to answer a later request, which it can only answer once it has dealt
with that input (Game.settle).  A wait's timeout is only the bound after
which the test fails; the environment variable WENDERLOW_TEST_TIMEOUT_SCALE
(a number, 1 unless set) multiplies every one of them for a slower machine.
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# What the tests expect of the game's window, texts and clicks, stated once
# for the C++ and the Python tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "expected"))
import expected  # noqa: E402

# Set in the environment once the script runs inside its own D-Bus session.
_BUS_MARKER = "WENDERLOW_REALWINDOW_BUS"

CAPTION = expected.WINDOW.caption
CLIENT_SIZE = (expected.WINDOW.width, expected.WINDOW.height)


class HarnessError(AssertionError):
    """Something the test waited for never happened."""


def parse_args(argv=None):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="path of the Project1 program")
    parser.add_argument("--files", required=True, help="folder to offer the game as files/")
    parser.add_argument("--shots", default=None,
                        help="folder where screenshots worth a look are saved")
    parser.add_argument("--build-art", default=None,
                        help="the build tree's art folder, holding the embedded pictures and the "
                        "icon's renderings as PNG")
    args, rest = parser.parse_known_args(argv)
    args.program = os.path.abspath(args.program)
    args.files = os.path.abspath(args.files)
    if args.build_art:
        args.build_art = os.path.abspath(args.build_art)
    if not os.access(args.program, os.X_OK):
        parser.error("not a program: %s" % args.program)
    if not os.path.isdir(args.files):
        parser.error("not a folder: %s" % args.files)
    return args, rest


def run_inside_own_session_bus():
    """Re-executes this script under dbus-run-session unless already there.

    pyatspi keeps the first accessibility bus it meets, and a shared bus would
    let parallel tests see each other's windows, so every test process gets a
    fresh session bus of its own."""
    if os.environ.get(_BUS_MARKER) == "1":
        return
    env = dict(os.environ)
    env[_BUS_MARKER] = "1"
    script = os.path.abspath(sys.argv[0])
    os.execvpe("dbus-run-session",
               ["dbus-run-session", "--", sys.executable, script] + sys.argv[1:], env)


# The bound of a wait, in seconds of an unloaded machine, and the factor a
# slower one may ask for.
TIMEOUT = 60.0
TIMEOUT_SCALE = float(os.environ.get("WENDERLOW_TEST_TIMEOUT_SCALE") or 1)


def bound(seconds):
    """A timeout of seconds, as long as this run allows it."""
    return seconds * TIMEOUT_SCALE


def wait_for(what, probe, timeout=TIMEOUT, interval=0.05):
    """Polls probe() until it returns something true, and returns that; fails
    once timeout seconds (times the run's scale) have passed without it."""
    timeout = bound(timeout)
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = probe()
        except HarnessError:
            raise
        except Exception as error:  # the tree can change under a query
            last = error
        else:
            if last:
                return last
        if time.monotonic() > deadline:
            raise HarnessError("timed out after %.0f s waiting for %s (last seen: %r)"
                               % (timeout, what, last))
        time.sleep(interval)


def in_order(text, pieces):
    """Whether every piece occurs in text, each after the one before."""
    at = 0
    for piece in pieces:
        found = text.find(piece, at)
        if found < 0:
            return False
        at = found + len(piece)
    return True


def _read_log(path):
    """What a helper program has written to its log so far, or "" when there
    is none yet."""
    try:
        with open(path, errors="replace") as handle:
            return handle.read()
    except OSError:
        return ""


def _die_with_us():
    # Should the test itself be killed (a CTest timeout), the servers and the
    # game it started go too instead of holding a display.
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _spawn(command, cwd=None, **options):
    if cwd is None or len(os.fsencode(cwd)) < 4000:
        return subprocess.Popen(command, start_new_session=True, preexec_fn=_die_with_us, cwd=cwd,
                                **options)

    # A working folder longer than the system takes in one path is entered
    # a folder at a time, in the child before the program starts.
    def enter():
        _die_with_us()
        os.chdir("/")
        for name in os.fsencode(cwd).split(b"/"):
            if name:
                os.chdir(name)
    return subprocess.Popen(command, start_new_session=True, preexec_fn=enter, **options)


def _stop(process, grace=5.0):
    """Ends a process we started, and the group it leads."""
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(grace)


# ---------------------------------------------------------------- the display

class Display:
    """An Xvfb server with an accessibility bus beside it (the Windows tests,
    whose programs never join that bus, go without)."""

    def __init__(self, first_number=50, screen="1024x768x24", accessibility_bus=True):
        self.first_number = first_number
        self.screen = screen
        self.accessibility_bus = accessibility_bus
        self.xvfb = None
        self.bus_launcher = None
        self.name = None
        self.log_dir = tempfile.mkdtemp(prefix="wenderlow-display-")

    def start(self):
        self._start_xvfb()
        if self.accessibility_bus:
            self._start_accessibility_bus()
        return self

    def _start_xvfb(self):
        for number in range(self.first_number, self.first_number + 200):
            if (os.path.exists("/tmp/.X11-unix/X%d" % number)
                    or os.path.exists("/tmp/.X%d-lock" % number)):
                continue
            # Xvfb writes the number down this pipe once it listens.  Asking
            # the display itself would not do: when a parallel test took the
            # same number a moment earlier, its server is the one answering.
            ready, told = os.pipe()
            # Without -noreset the server resets whenever its last client
            # leaves and turns connections away meanwhile.
            with open(os.path.join(self.log_dir, "xvfb-%d.log" % number), "w") as log:
                process = _spawn(
                    ["Xvfb", ":%d" % number, "-screen", "0", self.screen, "-noreset",
                     "-nolisten", "tcp", "-displayfd", str(told)],
                    stdout=log, stderr=subprocess.STDOUT, pass_fds=(told,))
            os.close(told)
            with os.fdopen(ready) as pipe:
                # Nothing comes when the server gave up; an end of file when it ended.
                answer = ""
                if select.select([pipe], [], [], bound(TIMEOUT))[0]:
                    answer = pipe.readline().strip()
            if answer == str(number):
                self.xvfb, self.name = process, ":%d" % number
                os.environ["DISPLAY"] = self.name
                return
            # Another test took this number first, or the server is stuck.
            _stop(process)
        raise HarnessError("could not start Xvfb on any display from :%d" % self.first_number)

    def _start_accessibility_bus(self):
        with open(os.path.join(self.log_dir, "at-spi.log"), "w") as log:
            self.bus_launcher = _spawn(
                ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                stdout=log, stderr=subprocess.STDOUT)

        def bus_answers():
            if self.bus_launcher.poll() is not None:
                raise HarnessError("at-spi-bus-launcher ended (exit %s)"
                                   % self.bus_launcher.returncode)
            # Asked by name, the session bus would start a second launcher
            # of its own (D-Bus activation) while ours is still starting; the
            # two then race for the name, and the program and the test can
            # end up on different accessibility buses.  Ask the bus who owns
            # the name instead, which starts nothing, and wait for ours.
            owner = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                 "string:org.a11y.Bus"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
            return owner[-2:] == ["uint32", str(self.bus_launcher.pid)]

        wait_for("the accessibility bus", bus_answers)

    def stop(self):
        _stop(self.bus_launcher)
        _stop(self.xvfb)
        self.bus_launcher = self.xvfb = None
        shutil.rmtree(self.log_dir, ignore_errors=True)


class WindowManager:
    """openbox on the test's display, with its stock configuration."""

    def __init__(self):
        self.process = None
        self.log_dir = tempfile.mkdtemp(prefix="wenderlow-wm-")

    def start(self, timeout=TIMEOUT):
        # A config folder of our own: nothing in the user's home reaches it.
        env = dict(os.environ, XDG_CONFIG_HOME=self.log_dir, HOME=self.log_dir)
        # An openbox that ran here before leaves the root naming its check
        # window, and X hands the next openbox the same window ids: the
        # stale name would pass for the new manager before it manages.
        x_tool("xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK", check=False)
        with open(os.path.join(self.log_dir, "openbox.log"), "w") as log:
            self.process = _spawn(["openbox", "--sm-disable"], env=env,
                                  stdout=log, stderr=subprocess.STDOUT)
        wait_for("openbox to manage the screen", self._managing, timeout)
        self._wait_until_a_window_is_managed(timeout)
        return self

    def _wait_until_a_window_is_managed(self, timeout):
        # openbox names its check window before it has read its theme and
        # fonts; a window mapped meanwhile waits unmanaged, as long as a
        # fontconfig rescan takes.  Ready means: a window mapped now gets a
        # frame.
        # A probe mapped in the moment before openbox took the screen over
        # is never framed, so each probe gets a while, then the next; each
        # a while twice as long as the one before, so that an openbox slowed
        # down by a loaded machine still frames one in time.
        patience = [1.0]

        def framed():
            with _ProbeWindow() as probe:
                try:
                    return wait_for("a frame", lambda: self._managing() and (
                        frame_extents(probe.window_id) is not None
                        and window_geometry(probe.window_id)[4]), timeout=patience[0])
                except HarnessError as error:
                    if "openbox ended" in str(error):
                        raise
                    patience[0] *= 2
                    return False
        wait_for("openbox to frame a new window (it may be rescanning a stale system "
                 "font cache: sudo fc-cache --system-only)", framed, timeout)

    def _managing(self):
        if self.process.poll() is not None:
            raise HarnessError("openbox ended (exit %s): %s" % (self.process.returncode,
                                                                self.log()))
        # The root names a check window, and that window names the manager.
        value = x_tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        if "window id #" not in value:
            return None
        check = value.split("#")[1].split()[0].strip()
        name = x_tool("xprop", "-id", check, "_NET_WM_NAME", check=False)
        return "Openbox" in name

    def log(self):
        return _read_log(os.path.join(self.log_dir, "openbox.log"))

    def stop(self):
        _stop(self.process)
        self.process = None
        shutil.rmtree(self.log_dir, ignore_errors=True)


class Weston:
    """Debian's Weston on its headless backend, drawing with pixman into
    memory, with its desktop shell: a Wayland desktop of the test's own, in
    a runtime folder of its own. --debug gives every client the
    screenshooter and the scene graph, which say what it shows and where."""

    def __init__(self, size=(1024, 768)):
        self.size = size
        self.runtime = tempfile.mkdtemp(prefix="wenderlow-wayland-")
        self.socket = "wenderlow-%d" % os.getpid()
        self.process = None

    def env(self):
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket}

    def start(self, timeout=TIMEOUT):
        env = dict(os.environ, **self.env())
        env.pop("DISPLAY", None)
        with open(os.path.join(self.runtime, "weston.log"), "w") as log:
            self.process = _spawn(
                ["weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + self.socket,
                 "--width=%d" % self.size[0], "--height=%d" % self.size[1], "--idle-time=0", "--debug"],
                env=env, stdout=log, stderr=subprocess.STDOUT)
        # Ready once its shell has put the background up.
        wait_for("Weston and its shell", lambda: "background for output" in self.scene_graph(), timeout)
        return self

    def _tool(self, *command, cwd=None):
        if self.process.poll() is not None:
            raise HarnessError("weston ended (exit %s): %s" % (self.process.returncode, self.log()))
        env = dict(os.environ, **self.env())
        env.pop("DISPLAY", None)
        return subprocess.run(list(command), env=env, cwd=cwd, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=bound(TIMEOUT))

    def scene_graph(self):
        return self._tool("weston-debug", "scene-graph").stdout.decode(errors="replace")

    def toplevels(self):
        """The top-level windows shown, each a dict: title, app_id, pid, the
        place of the window with its decoration (x0, y0, x1, y1), and of its
        opaque part, which is the client's content."""
        import re
        found = []
        view = re.compile(r"role xdg_toplevel, PID (\d+), .*top-level window '(.*)' of (\S*), 0x")
        place = re.compile(r"\((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
        current = None
        for line in self.scene_graph().splitlines():
            match = view.search(line)
            if match:
                current = {"pid": int(match.group(1)), "title": match.group(2), "app_id": match.group(3)}
                found.append(current)
                continue
            if current is None:
                continue
            stripped = line.strip()
            if stripped.startswith("position:"):
                current["place"] = tuple(int(v) for v in place.search(stripped).groups())
            elif stripped.startswith("[opaque:"):
                current["content"] = tuple(int(v) for v in place.search(stripped).groups())
            elif stripped.startswith("View ") or not stripped:
                current = None
        return found

    def screenshot(self):
        """The whole output as an RGB picture, by weston-screenshooter."""
        folder = tempfile.mkdtemp(prefix="wenderlow-shot-")
        try:
            # It writes the picture into its working folder.
            done = self._tool("weston-screenshooter", cwd=folder)
            shots = [name for name in os.listdir(folder) if name.endswith(".png")]
            if done.returncode != 0 or len(shots) != 1:
                raise HarnessError("weston-screenshooter failed: %s" % done.stderr.decode(errors="replace"))
            return RgbPicture.from_file(os.path.join(folder, shots[0]))
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def log(self):
        return _read_log(os.path.join(self.runtime, "weston.log"))

    def stop(self):
        _stop(self.process)
        self.process = None
        shutil.rmtree(self.runtime, ignore_errors=True)


class _XClientMessage:
    """Sends EWMH client messages to the root window through libX11, as a
    pager or wmctrl would (xdotool of Debian 12 has no command for it)."""

    def __init__(self):
        import ctypes
        import ctypes.util
        self.c = ctypes
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_long, ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            # XEvent is 24 longs long; the message is one of its shapes.
            _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]

        self.Event = Event

    def send(self, window_id, message_type, *data, to_window=False):
        """Sends the message about window_id to the root window, for the
        window manager, or with to_window to the window's own client."""
        display = self.x.XOpenDisplay(os.environ["DISPLAY"].encode())
        if not display:
            raise HarnessError("cannot open display %s" % os.environ["DISPLAY"])
        try:
            event = self.Event()
            event.message.type = 33  # ClientMessage
            event.message.send_event = 1
            event.message.display = display
            event.message.window = window_id
            event.message.message_type = self.x.XInternAtom(display, message_type.encode(), 0)
            event.message.format = 32
            for index, value in enumerate(data):
                if isinstance(value, str):
                    value = self.x.XInternAtom(display, value.encode(), 0)
                event.message.l[index] = value
            # SubstructureRedirectMask | SubstructureNotifyMask, as EWMH asks;
            # a client's own message goes to the client that made the window.
            target, mask = ((window_id, 0) if to_window
                            else (self.x.XDefaultRootWindow(display), (1 << 20) | (1 << 19)))
            if not self.x.XSendEvent(display, target, 0, mask, self.c.byref(event)):
                raise HarnessError("XSendEvent refused %s" % message_type)
            self.x.XFlush(display)
        finally:
            self.x.XCloseDisplay(display)


class _ProbeWindow:
    """A bare top-level window, mapped for as long as the with block runs."""

    def __init__(self):
        import ctypes
        import ctypes.util
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [
            ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint,
            ctypes.c_ulong, ctypes.c_ulong]
        for name in ("XMapWindow", "XDestroyWindow"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = None
        self.window_id = None

    def __enter__(self):
        self.display = self.x.XOpenDisplay(os.environ["DISPLAY"].encode())
        if not self.display:
            raise HarnessError("cannot open display %s" % os.environ["DISPLAY"])
        root = self.x.XDefaultRootWindow(self.display)
        self.window_id = self.x.XCreateSimpleWindow(self.display, root, 0, 0, 64, 64, 0, 0, 0)
        self.x.XMapWindow(self.display, self.window_id)
        self.x.XFlush(self.display)
        return self

    def __exit__(self, *exc):
        self.x.XDestroyWindow(self.display, self.window_id)
        self.x.XCloseDisplay(self.display)
        return False


class KeyboardGrab:
    """Another program holding the whole keyboard (XGrabKeyboard on the root
    window, as a screen locker or a menu does) for as long as the with block
    runs: the keys pressed and released meanwhile go to it."""

    def __init__(self):
        import ctypes
        import ctypes.util
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                         ctypes.c_int, ctypes.c_ulong]
        self.x.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = None

    def __enter__(self):
        self.display = self.x.XOpenDisplay(os.environ["DISPLAY"].encode())
        if not self.display:
            raise HarnessError("cannot open display %s" % os.environ["DISPLAY"])
        # GrabModeAsync for pointer and keyboard, at CurrentTime.
        status = self.x.XGrabKeyboard(self.display, self.x.XDefaultRootWindow(self.display), 0, 1, 1, 0)
        if status != 0:
            raise HarnessError("XGrabKeyboard refused (status %d)" % status)
        self.x.XSync(self.display, 0)
        return self

    def __exit__(self, *exc):
        self.x.XUngrabKeyboard(self.display, 0)
        self.x.XSync(self.display, 0)
        self.x.XCloseDisplay(self.display)
        return False


def send_wm_message(window_id, message_type, *data):
    """Asks the window manager for something about a window, by an EWMH
    client message: atom names in data are turned into atoms."""
    _XClientMessage().send(window_id, message_type, *data)


def ask_to_close(window_id):
    """Asks a window's program to close it, as a window manager's close box
    does (WM_DELETE_WINDOW)."""
    _XClientMessage().send(window_id, "WM_PROTOCOLS", "WM_DELETE_WINDOW", 0, to_window=True)


class _XRoundTrip:
    """The X requests that no command-line tool makes, through libX11: a ping
    that a window's program must answer, and the input focus."""

    _CLIENT_MESSAGE = 33
    # StructureNotifyMask | SubstructureNotifyMask: a program answers a ping
    # by sending it to the root window for those who select either (Qt sends
    # it for StructureNotify, Wine for SubstructureNotify).
    _ANSWER_MASKS = (1 << 17) | (1 << 19)
    _instance = None

    @classmethod
    def get(cls):
        if cls._instance is None:
            cls._instance = cls()
        return cls._instance

    def __init__(self):
        import ctypes
        import ctypes.util
        import itertools
        self.c = ctypes
        x = self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int)]
        # Xlib's own handler ends the process on any X error, such as a ping
        # to a window that has just gone: here the error is left unanswered,
        # and the wait for the answer says so.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._handler = handler_type(lambda display, error: 0)
        x.XSetErrorHandler.argtypes = [handler_type]
        x.XSetErrorHandler(self._handler)

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("type", ctypes.c_int), ("message", ClientMessage),
                        ("pad", ctypes.c_long * 24)]

        self.Event = Event
        self._tokens = itertools.count(os.getpid() % 10000 * 100000 + 1)

    def _open(self):
        display = self.x.XOpenDisplay(os.environ["DISPLAY"].encode())
        if not display:
            raise HarnessError("cannot open display %s" % os.environ["DISPLAY"])
        return display

    def ping(self, window_id, still_there=lambda: None, timeout=TIMEOUT):
        """Sends the window's program a _NET_WM_PING, as a window manager
        does, and waits for its answer. The program answers it when it reads
        it from its X connection, after every X event that came before it.
        still_there() is called while waiting; it raises when the program has
        ended."""
        display = self._open()
        try:
            atom = lambda name: self.x.XInternAtom(display, name.encode(), 0)  # noqa: E731
            protocols, ping = atom("WM_PROTOCOLS"), atom("_NET_WM_PING")
            root = self.x.XDefaultRootWindow(display)
            # Listening before asking: the request that selects comes first.
            self.x.XSelectInput(display, root, self._ANSWER_MASKS)
            token = next(self._tokens) & 0x7FFFFFFF
            event = self.Event()
            message = event.message
            message.type = self._CLIENT_MESSAGE
            message.send_event = 1
            message.display = display
            message.window = window_id
            message.message_type = protocols
            message.format = 32
            message.l[0], message.l[1], message.l[2] = ping, token, window_id
            # No mask: the event goes to the client that made the window.
            self.x.XSendEvent(display, window_id, 0, 0, self.c.byref(event))
            self.x.XFlush(display)
            answer = self.Event()
            deadline = time.monotonic() + bound(timeout)
            while True:
                while self.x.XPending(display):
                    self.x.XNextEvent(display, self.c.byref(answer))
                    got = answer.message
                    if (answer.type == self._CLIENT_MESSAGE and got.message_type == protocols
                            and got.l[0] == ping and got.l[1] & 0x7FFFFFFF == token):
                        return
                still_there()
                left = deadline - time.monotonic()
                if left <= 0:
                    raise HarnessError("window 0x%x did not answer a ping within %.0f s"
                                       % (window_id, bound(timeout)))
                select.select([self.x.XConnectionNumber(display)], [], [], min(left, 0.5))
        finally:
            self.x.XCloseDisplay(display)

    def input_focus(self):
        """The window that has the X server's keyboard focus (0 for none,
        1 for the pointer's root)."""
        display = self._open()
        try:
            window, revert = self.c.c_ulong(), self.c.c_int()
            self.x.XGetInputFocus(display, self.c.byref(window), self.c.byref(revert))
            return window.value
        finally:
            self.x.XCloseDisplay(display)


def ping(window_id, still_there=lambda: None, timeout=TIMEOUT):
    """Waits until the program of an X window has answered a ping: until it
    has read every X event sent to it before (_XRoundTrip.ping)."""
    _XRoundTrip.get().ping(window_id, still_there, timeout)


def input_focus():
    """The X window that has the keyboard focus."""
    return _XRoundTrip.get().input_focus()


def x_tool(*args, check=True):
    """Runs an X client (xdotool, xwininfo, ...) and returns its output."""
    done = subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=bound(TIMEOUT))
    if check and done.returncode != 0:
        raise HarnessError("%s failed: %s" % (" ".join(args), done.stderr.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def window_geometry(window_id):
    """(x, y, width, height, viewable) of an X window, from xwininfo."""
    info = {}
    for line in x_tool("xwininfo", "-id", str(window_id)).splitlines():
        key, _, value = line.strip().partition(":")
        info[key] = value.strip()
    return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
            int(info["Width"]), int(info["Height"]), info.get("Map State") == "IsViewable")


def window_property(window_id, name):
    """The value part of one xprop line for a window ("" when it is unset)."""
    line = x_tool("xprop", "-id", str(window_id), name, check=False).strip()
    key, sep, value = line.partition("=")
    if not sep:
        key, sep, value = line.partition(":")
    return value.strip() if sep and "not found" not in line and "no such atom" not in line else ""


def window_icons(window_id):
    """The icons a window gives the window manager (_NET_WM_ICON), by
    (width, height): rows of 0xAARRGGBB pixels, top to bottom."""
    raw = x_tool("xprop", "-id", str(window_id), "-notype", "32c", "_NET_WM_ICON")
    if "=" not in raw:
        return {}
    values = [int(v) for v in raw.split("=", 1)[1].replace(",", " ").split()]
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def icon_differences(pixels, side, art_dir, tolerance=3):
    """Where an icon of side x side pixels, as window_icons() gives it,
    differs from the heart rendered from art/ at that size: the opaque
    pixels of the rendering, each channel within tolerance levels. The
    renderings are icon.png (32), icon-16.png, icon-48.png and icon-256.png;
    a size without one of its own is compared with the next larger one
    scaled down. Returns a list of (x, y, shown, rendered), empty when the
    icon is the heart."""
    renders = {32: "icon.png", 16: "icon-16.png", 48: "icon-48.png", 256: "icon-256.png"}
    source = renders[min(s for s in renders if s >= side)] if side <= 256 else renders[256]
    picture = subprocess.run(
        ["convert", os.path.join(art_dir, source), "-resize", "%dx%d!" % (side, side),
         "-depth", "8", "rgba:-"], stdout=subprocess.PIPE, check=True, timeout=60).stdout
    differing = []
    for index in range(side * side):
        r, g, b, a = picture[4 * index:4 * index + 4]
        if a != 255:
            continue
        shown = pixels[index]
        got = ((shown >> 16) & 255, (shown >> 8) & 255, shown & 255, shown >> 24)
        if any(abs(p - q) > tolerance for p, q in zip(got, (r, g, b, a))):
            differing.append((index % side, index // side, got, (r, g, b, a)))
    return differing


def icons_that_are_not_the_heart(window_id, art_dir):
    """The sizes of the icons a window gives the window manager, and for each
    one that is not the heart (see icon_differences) a line saying so."""
    icons = window_icons(window_id)
    wrong = []
    for (width, height), pixels in sorted(icons.items()):
        differing = icon_differences(pixels, width, art_dir) if width == height else ["not square"]
        if differing:
            wrong.append("%d x %d icon: %d pixels are not the heart's, the first (x, y, shown, rendered): %r"
                         % (width, height, len(differing), differing[:3]))
    return sorted(icons), wrong


def caption_start(window_id):
    """A screenshot of the left end of the title bar that the window manager
    drew around a window, where openbox shows the window's icon."""
    x, y, _, _, _ = window_geometry(window_id)
    left, _, top, _ = frame_extents(window_id)
    return screenshot_of("root").crop((x - left, y - top, 2 * top, top))


def wait_for_heart_in_caption(window_id):
    """Waits until the window manager shows a red heart at the start of the
    window's title bar; returns that part of the screen."""
    def shown():
        start = caption_start(window_id)
        return start if red_pixels(start) > 20 else None
    return wait_for("the heart in the caption", shown)


def frame_extents(window_id):
    """(left, right, top, bottom) of the decoration a window manager put around a window."""
    value = window_property(window_id, "_NET_FRAME_EXTENTS")
    if not value:
        return None
    left, right, top, bottom = (int(v) for v in value.split(","))
    return left, right, top, bottom


def find_windows(name):
    """Ids of the viewable X windows whose title is exactly name."""
    found = x_tool("xdotool", "search", "--onlyvisible", "--name", "^%s$" % name, check=False)
    return [int(word) for word in found.split()]


# ------------------------------------------------------- the accessibility tree

_pyatspi = None


def atspi():
    # Imported late: pyatspi looks the accessibility bus up on first use, and
    # that bus only exists once Display.start() has run.
    global _pyatspi
    if _pyatspi is None:
        import warnings
        # The bindings' own deprecation noise says nothing about the game.
        warnings.filterwarnings("ignore", category=ImportWarning)
        warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
        import pyatspi
        _pyatspi = pyatspi
    return _pyatspi


class Control:
    """One label or button as the accessibility tree shows it, at one moment."""

    def __init__(self, role, name, x, y, width, height, showing, focused):
        self.role, self.name = role, name
        self.x, self.y, self.width, self.height = x, y, width, height
        self.showing, self.focused = showing, focused

    @property
    def box(self):
        return (self.x, self.y, self.width, self.height)

    def __repr__(self):
        flags = ("showing " if self.showing else "hidden ") + ("focused" if self.focused else "")
        return "<%s %r at %s %s>" % (self.role, self.name, self.box, flags.strip())


class Snapshot:
    """What the window's accessibility tree holds at one moment."""

    def __init__(self, controls):
        self.controls = controls

    @property
    def labels(self):
        return [c for c in self.controls if c.role == "label" and c.showing]

    @property
    def buttons(self):
        return [c for c in self.controls if c.role == "push button" and c.showing]

    @property
    def all_buttons(self):
        return [c for c in self.controls if c.role == "push button"]

    @property
    def fillers(self):
        """The picture controls, in stacking order (bottom first)."""
        return [c for c in self.controls if c.role == "filler"]

    def index_of(self, control):
        return self.controls.index(control)

    def label_at(self, x, y):
        """The showing label whose top-left corner is at (x, y), or None."""
        for label in self.labels:
            if (label.x, label.y) == (x, y):
                return label
        return None

    def button_at(self, y):
        for button in self.buttons:
            if button.y == y:
                return button
        return None

    @property
    def focused_button(self):
        for button in self.buttons:
            if button.focused:
                return button
        return None

    def visible_state(self):
        """What a player can see, for noticing that something changed."""
        return tuple((c.role, c.name, c.box, c.showing) for c in self.controls)


class Game:
    """One running Project1 in a fresh working folder."""

    def __init__(self, program, files=None, copy_files=True, env=None, args=(),
                 folder_prefix="wenderlow-game-", cwd=None):
        self.program = program
        self.args = list(args)
        self.folder_prefix = folder_prefix
        # Where the program starts, left as it is; by default the fresh
        # folder that also holds its log (and files/, when given).
        self.cwd = cwd
        self.files = files
        self.copy_files = copy_files
        self.env = dict(env or {})
        # Qt takes client coordinates in logical pixels; X wants device pixels.
        self.scale = float(self.env.get("QT_SCALE_FACTOR", 1))
        self.folder = None
        self.process = None
        self.window_id = None
        self.app = None

    # -- start and stop

    def start(self, timeout=TIMEOUT, accessible=True):
        """Starts the game and waits for its window; with accessible, also
        for the program on the accessibility bus and its window active (a
        game that plays without screen-reader support has neither)."""
        self.folder = tempfile.mkdtemp(prefix=self.folder_prefix)
        if self.files is not None:
            self.put_files_back(self.files)
        env = dict(os.environ)
        # CTest may ask other tests for the offscreen platform; this one needs
        # a real X window.
        env["QT_QPA_PLATFORM"] = "xcb"
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.update(self.env)
        # A value of None unsets the variable.
        env = {key: value for key, value in env.items() if value is not None}
        self.log_path = os.path.join(self.folder, "program.log")
        with open(self.log_path, "w") as log:
            self.process = _spawn([self.program] + self.args, cwd=self.cwd or self.folder, env=env,
                                  stdout=log, stderr=subprocess.STDOUT)
        started = time.monotonic()
        self.window_id = wait_for("the Wenderlow window", self._main_window_id, timeout)
        # How long the window took to show, for the tests of start-up.
        self.shown_after = time.monotonic() - started
        if not accessible:
            # Without the tree to say that the window is active: the X
            # server's focus on it, and the game's answer to a ping after it.
            self.focus_window()
            wait_for("the keyboard focus on the window", lambda: input_focus() == self.window_id,
                     timeout)
            self.settle()
            return self
        self.app = wait_for("the program on the accessibility bus", self._find_app, timeout)
        # A window manager would hand the new window the keyboard; with none,
        # Qt would only activate it at the first click, and activation then
        # focuses the first visible button, which no player on a desktop sees.
        self.focus_window()
        wait_for("the window to become active", self._window_is_active, timeout)
        return self

    def _window_is_active(self):
        return self._window().getState().contains(atspi().STATE_ACTIVE)

    def put_files_back(self, files):
        """Gives the working folder a files/ folder (a copy, so that nothing
        the test does reaches the original pictures)."""
        target = os.path.join(self.folder, "files")
        if self.copy_files:
            shutil.copytree(files, target)
        else:
            os.symlink(files, target)

    def stop(self):
        _stop(self.process)
        self.process = None
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def log(self):
        return _read_log(self.log_path)

    def assert_running(self):
        if self.process.poll() is not None:
            raise HarnessError("the program ended (exit %s); its output:\n%s"
                               % (self.process.returncode, self.log()))

    def _main_window_id(self):
        self.assert_running()
        for window_id in find_windows(CAPTION):
            if window_geometry(window_id)[4]:
                return window_id
        return None

    def _find_app(self):
        self.assert_running()
        desktop = atspi().Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is None:
                continue
            try:
                if app.get_process_id() != self.process.pid:
                    continue
            except Exception:
                continue
            if self._window_accessible(app, CAPTION) is not None:
                return app
        return None

    @staticmethod
    def _window_accessible(app, name):
        for index in range(app.childCount):
            child = app.getChildAtIndex(index)
            if child is not None and child.name == name:
                return child
        return None

    # -- reading what is shown

    def _window(self, name=CAPTION):
        # Fresh answers every time: a cached name or state would hide the very
        # change a test waits for.
        self.app.clearCache()
        window = self._window_accessible(self.app, name)
        if window is None:
            raise HarnessError("no window %r on the accessibility bus" % name)
        return window

    def snapshot(self):
        self.assert_running()
        pyatspi = atspi()
        window = self._window()
        origin = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        controls = []

        def visit(node):
            for index in range(node.childCount):
                child = node.getChildAtIndex(index)
                if child is None:
                    continue
                role = child.getRoleName()
                if role in ("label", "push button", "filler"):
                    box = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    states = child.getState()
                    controls.append(Control(
                        role, child.name, box.x - origin.x, box.y - origin.y,
                        box.width, box.height,
                        states.contains(pyatspi.STATE_SHOWING),
                        states.contains(pyatspi.STATE_FOCUSED)))
                visit(child)

        visit(window)
        return Snapshot(controls)

    def texts(self):
        """The week label, the message and the four mood labels, by place."""
        shot = self.snapshot()
        return shot, _label_texts(shot)

    def wait_for_change(self, before, what="the window to change", timeout=TIMEOUT):
        return wait_for(what, lambda: self._changed(before), timeout)

    def _changed(self, before):
        now = self.snapshot()
        return now if now.visible_state() != before.visible_state() else None

    def stays_unchanged(self, before):
        """Whether the inputs sent so far left the tree as it was in before:
        once the game has dealt with all of them (settle), the snapshot that
        differs, or None when nothing changed.

        Proving that an input did nothing has no event of its own to wait
        for; the game's answers to the requests of settle(), which it gives
        only after that input, are the event."""
        self.settle()
        return self._changed(before)

    def settle(self):
        """Waits until the game has dealt with everything sent to it so far:
        every input the X server has taken, what its handlers queued in turn,
        and the drawing and window changes it asked the X server for.

        The game's own answers, in the order it has to give them, show it:
        - it answers a ping (_NET_WM_PING) when Qt reads it from the X
          connection, after every X event before it: each key, click, resize
          or focus change xdotool or a window manager made (xdotool waits for
          the server to take its input before it ends);
        - Qt then hands those events to the widgets before it takes the next
          call on its accessibility objects, which it takes from its queue of
          posted events: so the second of two calls comes back once the
          handlers have run, and what they posted (a deferred resize, the
          repaint, posted at low priority, a queued layout step), too;
        - a second ping comes back once the X server has carried out what
          the game asked of it meanwhile (drawing, a window mapped or
          resized): the answer leaves on the same connection, after them.
        A game without screen-reader support answers no calls: for it the
        pings alone show that its X events have been handled."""
        self.assert_running()
        ping(self.window_id, self.assert_running)
        if self.app is None:
            return
        for _ in range(2):
            wait_for("the game to answer a call on its window's accessible object",
                     lambda: self._window().queryComponent().getExtents(atspi().DESKTOP_COORDS)
                     is not None)
        ping(self.window_id, self.assert_running)

    def wait_until(self, what, condition, timeout=TIMEOUT):
        """Polls the tree until condition(snapshot) holds; returns the snapshot."""
        def probe():
            shot = self.snapshot()
            return shot if condition(shot) else None
        return wait_for(what, probe, timeout)

    def find(self, role, name):
        """The main window's control of that role and name, as a screen
        reader finds it on the accessibility bus."""
        self.assert_running()
        stack = [self._window()]
        while stack:
            node = stack.pop()
            for index in range(node.childCount):
                child = node.getChildAtIndex(index)
                if child is None:
                    continue
                if child.getRoleName() == role and child.name == name:
                    return child
                stack.append(child)
        raise HarnessError("no %s %r in the window" % (role, name))

    def press_action(self, role, name):
        """Does the press action of the main window's control of that role
        and name through AT-SPI, as a screen reader does; returns whether
        the program took the request."""
        child = self.find(role, name)
        action = child.queryAction()
        for number in range(action.nActions):
            if action.getName(number).lower() == "press":
                taken = action.doAction(number)
                if role == "push button":
                    # Qt presses a button's action as an animated click:
                    # the button is down when the call returns and clicked
                    # when a timer ends, 100 ms on, as it comes up again.
                    def up():
                        self.app.clearCache()
                        return not child.getState().contains(atspi().STATE_PRESSED)
                    wait_for("%s %r to come up from its press action" % (role, name), up)
                return taken
        raise HarnessError("%s %r has no press action" % (role, name))

    # -- the error box

    def error_box(self):
        """The program's open error box (its title, texts and buttons with
        their boxes in screen coordinates, the button with the keyboard, and
        the box's own place as the program knows it), or None."""
        self.app.clearCache()
        pyatspi = atspi()
        for index in range(self.app.childCount):
            window = self.app.getChildAtIndex(index)
            if window is None or window.name == CAPTION:
                continue
            if not window.getState().contains(pyatspi.STATE_SHOWING):
                continue
            texts, buttons, roles, focused = [], [], set(), None
            stack = [window]
            while stack:
                node = stack.pop()
                for i in range(node.childCount):
                    child = node.getChildAtIndex(i)
                    if child is None:
                        continue
                    role = child.getRoleName()
                    roles.add(role)
                    if role == "label" and child.name:
                        texts.append(child.name)
                    elif role == "push button":
                        box = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                        buttons.append((child.name, (box.x, box.y, box.width, box.height)))
                        if child.getState().contains(pyatspi.STATE_FOCUSED):
                            focused = child.name
                    stack.append(child)
            place = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return ErrorBox(window.name, window.getRoleName(), texts, buttons, focused,
                            (place.x, place.y, place.width, place.height))
        return None

    def error_box_in_place(self, box_window):
        """The middle of the box's OK button in screen coordinates once the
        box has come to rest, else None.  The box lays itself out again after
        it shows (it fits the screen, shortening a long path), so a test reads
        it, or clicks OK, once it has: the game has dealt with everything
        (settle) and the box reads the same after a second settle, the
        program's idea of its place is the X server's, and OK lies in it."""
        def seen():
            self.settle()
            box = self.error_box()
            if box is None:
                return None
            return box, window_geometry(box_window)
        first, second = seen(), seen()
        if first is None or second is None or repr(first) != repr(second):
            return None
        box, (x, y, width, height, viewable) = second
        if not viewable or box.place != (x, y, width, height):
            return None
        (bx, by, bw, bh), = [place for name, place in box.buttons if name == "OK"]
        if not (x <= bx and bx + bw <= x + width and y <= by and by + bh <= y + height):
            return None
        return bx + bw // 2, by + bh // 2

    def error_box_window_id(self, title="Project1"):
        for window_id in find_windows(title):
            if window_id != self.window_id:
                return window_id
        return None

    def close_error_box(self, box, with_key):
        """Closes the error box with Return, or with a click on its OK button,
        and waits until it has gone."""
        box_window = wait_for("the error box's X window", self.error_box_window_id)
        if with_key:
            # A key goes to the window that has the keyboard: the box must
            # hold it, its OK button focused, before Return is sent.
            wait_for("the error box to hold the keyboard, OK focused",
                     lambda: input_focus() == box_window and getattr(self.error_box(), "focused", None) == "OK")
            self.key("Return")
        else:
            x, y = wait_for("the error box's OK button to stand where the box is",
                            lambda: self.error_box_in_place(box_window))
            self.click_screen(x, y)
        wait_for("the error box to close", lambda: self.error_box() is None)
        wait_for("the error box's X window to go", lambda: self.error_box_window_id() is None)
        # A window manager hands the keyboard back to the window the box was
        # over; with none, nobody does, so the harness does it, as at start.
        self.focus_window()
        wait_for("the window to become active again", self._window_is_active)

    # -- input

    def click(self, x, y, repeat=1):
        """A left click at client coordinates of the main window (logical
        pixels, as the accessibility tree gives them)."""
        self.assert_running()
        x, y = round(x * self.scale), round(y * self.scale)
        command = ["xdotool", "mousemove", "--window", str(self.window_id), str(x), str(y),
                   "click"]
        if repeat > 1:
            command += ["--repeat", str(repeat), "--delay", "50"]
        x_tool(*command, "1")

    def click_screen(self, x, y):
        x_tool("xdotool", "mousemove", str(x), str(y), "click", "1")

    def key(self, name):
        """A key press through the X server to whichever window has focus."""
        self.assert_running()
        x_tool("xdotool", "key", name)

    def hold_key(self, name, seconds):
        """Holds a key down through XTEST for a while, as a player leaning on
        it would; the X server repeats it meanwhile when key repeat is on."""
        self.assert_running()
        x_tool("xdotool", "keydown", name)
        try:
            time.sleep(seconds)
        finally:
            x_tool("xdotool", "keyup", name)

    def focus_window(self, window_id=None):
        x_tool("xdotool", "windowfocus", str(window_id or self.window_id))

    # -- the window itself

    def settled_screenshot(self, window_id=None, timeout=TIMEOUT):
        """A screenshot of the main window (or of another X window) once the
        game has drawn what it was asked to draw.

        The tree can answer before Qt has painted the change; settle() comes
        back once the repaint asked for before it is on the screen.  Taken
        after each of two settles in a row, the two must agree, or the next
        pair is taken."""
        window_id = window_id or self.window_id
        deadline = time.monotonic() + bound(timeout)
        self.settle()
        last = screenshot_of(window_id)
        while True:
            self.settle()
            now = screenshot_of(window_id)
            if now.pixels == last.pixels:
                return now
            if time.monotonic() > deadline:
                raise HarnessError("the window kept repainting for %.0f s" % bound(timeout))
            last = now

    def client_size(self):
        return window_geometry(self.window_id)[2:4]

    def screenshot(self):
        """The main window's pixels as an RGB picture."""
        return screenshot_of(self.window_id)


def screenshot_of(window_id):
    """An X window's pixels as an RGB picture ("root": the whole screen), as
    the screen shows them: taken in this process through XCB by Pillow, the
    window's box cut from the screen."""
    from PIL import ImageGrab
    display = os.environ["DISPLAY"]
    if window_id == "root":
        return RgbPicture.from_image(ImageGrab.grab(xdisplay=display))
    x, y, width, height, _ = window_geometry(window_id)
    screen = ImageGrab.grab(xdisplay=display)
    if x < 0 or y < 0 or x + width > screen.width or y + height > screen.height:
        raise HarnessError("window %s at %r lies partly off the screen %r"
                           % (window_id, (x, y, width, height), screen.size))
    return RgbPicture.from_image(screen.crop((x, y, x + width, y + height)))


class ErrorBox:
    def __init__(self, title, role, texts, buttons, focused=None, place=None):
        self.title, self.role, self.texts, self.buttons = title, role, texts, buttons
        self.focused, self.place = focused, place

    def __repr__(self):
        return "<ErrorBox %r %s texts=%r buttons=%r focused=%r at %r>" % (
            self.title, self.role, self.texts, self.buttons, self.focused, self.place)


def _label_texts(shot):
    """Texts of the designed labels, found by where they sit; the message
    moves lower from the collapse on."""
    left, top = expected.corner("Message")
    message = shot.label_at(left, top) or shot.label_at(left, expected.moved_top("Message"))
    texts = {"Message": _name(message), "MessageTop": message.y if message else None}
    for label in expected.LABELS:
        if label.name != "Message":
            texts[label.name] = _name(shot.label_at(label.left, label.top))
    return texts


def _name(control):
    return None if control is None else control.name


# -------------------------------------------------------------- pictures

class RgbPicture:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @classmethod
    def from_image(cls, image):
        """A Pillow image's pixels, alpha dropped."""
        image = image.convert("RGB")
        return cls(image.width, image.height, image.tobytes())

    @classmethod
    def from_file(cls, path):
        from PIL import Image
        with Image.open(path) as image:
            return cls.from_image(image)

    def crop(self, box):
        """The part (x, y, width, height) of the picture, cut at its edges."""
        x0, y0, width, height = box
        x0, y0 = max(0, x0), max(0, y0)
        width, height = min(width, self.width - x0), min(height, self.height - y0)
        rows = [self.pixels[((y0 + y) * self.width + x0) * 3:((y0 + y) * self.width + x0 + width) * 3]
                for y in range(height)]
        return RgbPicture(width, height, b"".join(rows))

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.pixels[at:at + 3])

    def save_png(self, path):
        from PIL import Image
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        Image.frombytes("RGB", (self.width, self.height), self.pixels).save(path)


def red_pixels(picture):
    """Pixels of the strong red that a critical icon is drawn in."""
    count = 0
    for i in range(0, len(picture.pixels), 3):
        r, g, b = picture.pixels[i:i + 3]
        if r >= 180 and g <= 90 and b <= 90:
            count += 1
    return count


def compare_outside(shown, expected, masks, tolerance=0):
    """Compares two pictures pixel by pixel outside the masked boxes
    (x0, y0, x1, y1), end exclusive.

    Returns (pixels compared, pixels differing by more than tolerance in any
    channel, largest channel difference seen, first such pixel or None)."""
    width = min(shown.width, expected.width)
    height = min(shown.height, expected.height)
    compared = differing = largest = 0
    first = None
    for y in range(height):
        # The stretches of this row that no mask covers.
        spans, x = [], 0
        for x0, x1 in sorted((max(0, m[0]), min(width, m[2])) for m in masks if m[1] <= y < m[3]):
            if x0 > x:
                spans.append((x, x0))
            x = max(x, x1)
        if x < width:
            spans.append((x, width))
        row_a, row_b = y * shown.width * 3, y * expected.width * 3
        for x0, x1 in spans:
            compared += x1 - x0
            a = shown.pixels[row_a + x0 * 3:row_a + x1 * 3]
            b = expected.pixels[row_b + x0 * 3:row_b + x1 * 3]
            if a == b:
                continue
            for i in range(0, len(a), 3):
                worst = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
                largest = max(largest, worst)
                if worst > tolerance:
                    differing += 1
                    if first is None:
                        first = (x0 + i // 3, y, tuple(a[i:i + 3]), tuple(b[i:i + 3]))
    return compared, differing, largest, first


def dark_pixels(picture, box, limit=160):
    """How many pixels inside box (x, y, width, height) are dark, as text is."""
    x0, y0, width, height = box
    count = 0
    for y in range(max(0, y0), min(picture.height, y0 + height)):
        for x in range(max(0, x0), min(picture.width, x0 + width)):
            if sum(picture.pixel(x, y)) < limit * 3:
                count += 1
    return count


def region_equal(a, b, box):
    x0, y0, width, height = box
    for y in range(max(0, y0), min(a.height, b.height, y0 + height)):
        for x in range(max(0, x0), min(a.width, b.width, x0 + width)):
            if a.pixel(x, y) != b.pixel(x, y):
                return False
    return True


# ---------------------------------------------------------- the screen reader

class ScreenReader:
    """Orca on the test's display and accessibility bus, with what it says
    read from its debug log.

    Orca needs speech-dispatcher, which hangs trying PulseAudio unless it is
    told to use ALSA; ALSA is given a null device, so nothing is heard and
    espeak-ng only complains that it has no sound.  Everything lives in a
    home folder of its own.  Orca opens its debug log as an ordinary file,
    block-buffered unless the file is a terminal: so the log is a
    pseudo-terminal, which makes Orca write every line at once.  Needs
    Debian's orca, speech-dispatcher and espeak-ng."""

    READY = "SPEECH OUTPUT: 'Screen reader on.'"

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="wenderlow-orca-")
        self.process = None
        self._terminal = None
        self._reader = None
        self._lines = []
        self._partial = b""
        self._lock = None

    def start(self, timeout=TIMEOUT):
        import threading
        import tty
        config = os.path.join(self.home, ".config")
        os.makedirs(os.path.join(config, "speech-dispatcher"))
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as conf:
            conf.write('AudioOutputMethod "alsa"\n')
        with open(os.path.join(self.home, ".asoundrc"), "w") as conf:
            conf.write("pcm.!default { type null }\n")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        # Orca will not start while any other Orca of the same user runs
        # anywhere on the machine (it asks `pgrep -u UID -x orca`): the
        # user's own screen reader, or another test run's. This one, on a
        # display and buses of its own, shares no session with them, so
        # that one question finds none; pgrep answers every other as usual.
        tools = os.path.join(self.home, "bin")
        os.makedirs(tools)
        with open(os.path.join(tools, "pgrep"), "w") as shim:
            shim.write('#!/bin/sh\ncase "$*" in\n    "-u "*" -x orca") exit 1 ;;\nesac\n'
                       'exec /usr/bin/pgrep "$@"\n')
        os.chmod(os.path.join(tools, "pgrep"), 0o755)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=config,
                   PATH=tools + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_RUNTIME_DIR=runtime,
                   # Orca's own words ("frame", "notification") in English.
                   LANGUAGE="en", LC_ALL="C.UTF-8")
        master, slave = os.openpty()
        # Raw: the lines come back as Orca wrote them, without added CRs.
        tty.setraw(slave)
        self._terminal = (master, slave)
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, args=(master,), daemon=True)
        self._reader.start()
        with open(os.path.join(self.home, "orca.out"), "w") as log:
            self.process = _spawn(["orca", "--debug-file", os.ttyname(slave)], env=env,
                                  stdout=log, stderr=subprocess.STDOUT)
        self.wait_for_line("Orca to start speaking", lambda line: self.READY in line, timeout)
        return self

    def _read(self, master):
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:
                return
            if not data:
                return
            with self._lock:
                data = self._partial + data
                *whole, self._partial = data.split(b"\n")
                self._lines.extend(line.decode("utf-8", errors="replace") for line in whole)

    def lines(self):
        with self._lock:
            return list(self._lines)

    def mark(self):
        """A place in the log: what Orca says from now on comes after it."""
        return len(self.lines())

    # The voice settings follow the closing quote.
    _SPEECH_LINE = None

    @classmethod
    def _spoken(cls, line):
        import re
        if cls._SPEECH_LINE is None:
            cls._SPEECH_LINE = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\S+)?\s*(?:\{.*\})?\s*$")
        found = cls._SPEECH_LINE.search(line)
        return found.group(1) if found else None

    def said(self, since=0):
        """The texts Orca has given to speech since a mark, in order."""
        return [text for text in (self._spoken(line) for line in self.lines()[since:])
                if text is not None]

    def wait_for_line(self, what, condition, timeout=TIMEOUT, since=0):
        def probe():
            if self.process.poll() is not None:
                raise HarnessError("Orca ended (exit %s): %s" % (self.process.returncode,
                                                                self.output()))
            return next((line for line in self.lines()[since:] if condition(line)), None)
        return wait_for(what, probe, timeout)

    def wait_to_say(self, what, condition, since, timeout=TIMEOUT):
        """Waits until Orca has said something that condition accepts after
        the mark since; returns all it said since then."""
        def probe():
            if self.process.poll() is not None:
                raise HarnessError("Orca ended (exit %s): %s" % (self.process.returncode,
                                                                self.output()))
            said = self.said(since)
            return said if any(condition(text) for text in said) else None
        try:
            return wait_for(what, probe, timeout)
        except HarnessError as error:
            raise HarnessError("%s; Orca said: %r" % (error, self.said(since))) from None

    def output(self):
        return _read_log(os.path.join(self.home, "orca.out"))

    def _speech_dispatcher_pid(self):
        path = os.path.join(self.home, "runtime", "speech-dispatcher", "pid",
                            "speech-dispatcher.pid")
        try:
            with open(path) as handle:
                return int(handle.read().split()[0])
        except (OSError, ValueError, IndexError):
            return None

    def stop(self):
        _stop(self.process)
        self.process = None
        # Orca started speech-dispatcher as a daemon of its own; it would
        # leave by itself once idle, but need not outlive the test.
        pid = self._speech_dispatcher_pid()
        if pid is not None:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if self._terminal:
            for fd in self._terminal:
                try:
                    os.close(fd)
                except OSError:
                    pass
            self._terminal = None
        shutil.rmtree(self.home, ignore_errors=True)


# ------------------------------------------------------------ running a script

ARGS = None


def test_runner():
    """unittest's runner, but a failure's report is written as the failure
    happens: should CTest's timeout end the script while it cleans up, the
    reason is out already."""
    import unittest

    class Result(unittest.TextTestResult):
        def _report(self, flavour, test, err):
            self.stream.writeln()
            self.stream.writeln(self.separator1)
            self.stream.writeln("%s: %s" % (flavour, self.getDescription(test)))
            self.stream.writeln(self.separator2)
            self.stream.writeln(self._exc_info_to_string(err, test))
            self.stream.flush()

        def addFailure(self, test, err):
            super().addFailure(test, err)
            self._report("FAIL", test, err)

        def addError(self, test, err):
            super().addError(test, err)
            self._report("ERROR", test, err)

        def addSubTest(self, test, subtest, err):
            super().addSubTest(test, subtest, err)
            if err is not None:
                self._report("FAIL" if issubclass(err[0], test.failureException) else "ERROR",
                             subtest, err)

        def printErrors(self):
            pass  # written above, as they happened

    return unittest.TextTestRunner(resultclass=Result, verbosity=2)


def main(screen="1024x768x24", parse=None):
    """Runs the unittest cases of the calling script on a display of its own,
    of the size screen (Xvfb's WIDTHxHEIGHTxDEPTH). The command line is read
    into ARGS by parse, a script's own parser, or by parse_args above."""
    import unittest
    global ARGS
    ARGS, rest = (parse or parse_args)()
    run_inside_own_session_bus()
    # A CTest timeout sends SIGTERM first: leave through the finally below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    display = Display(screen=screen)
    try:
        display.start()
        print("display %s" % display.name, flush=True)
        program = unittest.main(module="__main__", argv=[sys.argv[0]] + rest, exit=False,
                                testRunner=test_runner())
        ok = program.result.wasSuccessful()
    finally:
        display.stop()
    sys.exit(0 if ok else 1)
