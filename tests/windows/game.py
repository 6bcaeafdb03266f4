"""The Windows game under Wine, driven as the real-window tests drive the Linux
one: input through the X server (xdotool), the screen from screenshots, and
what the controls say read from another process by the probe, through the
window's accessible object.  WineGame offers the real-window harness's Game
interface, so the Linux play-through's checks run on it unchanged."""

import os
import shutil
import subprocess
import tempfile

import harness
import wine

CAPTION = "Wenderlow"

# MSAA roles and states the probe reports.
ROLE_GRAPHIC, ROLE_STATICTEXT, ROLE_PUSHBUTTON, ROLE_ALERT = 40, 41, 43, 8
STATE_FOCUSED, STATE_INVISIBLE, STATE_UNAVAILABLE, STATE_FOCUSABLE = 0x4, 0x8000, 0x1, 0x100000
_ROLE_NAMES = {ROLE_GRAPHIC: "filler", ROLE_STATICTEXT: "label", ROLE_PUSHBUTTON: "push button"}


class WineGame(harness.Game):
    """One Wenderlow.exe under the test's Wine, in a fresh working folder,
    with a probe beside it."""

    def __init__(self, files=None, folder_prefix="wenderlow-game-"):
        super().__init__(wine.ARGS.game, files, folder_prefix=folder_prefix)
        self.probe = None
        self.output = None

    def start(self, timeout=harness.TIMEOUT):
        self.folder = tempfile.mkdtemp(prefix=self.folder_prefix)
        if self.files is not None:
            self.put_files_back(self.files)
        self.output = os.path.join(self.folder, "program.log")
        with open(self.output, "w") as log:
            self.process = wine.WINE.spawn(self.program, cwd=self.folder, stdout=log,
                                           stderr=subprocess.STDOUT)
        return self.attach(timeout)

    def attach(self, timeout=harness.TIMEOUT):
        """Waits for the game's window, with the probe beside it, and gives it
        the keyboard: a key goes where the X server sends it, and Wine hands
        it to the window it counts as the foreground one, so both must be
        the game's before a test types."""
        self.probe = wine.Probe(wine.WINE, wine.ARGS.probe).start()
        self.probe.request("find", int(harness.bound(timeout) * 1000), timeout=timeout)
        self.window_id = harness.wait_for("the Wenderlow window", self._main_window_id, timeout)
        self.focus_window()
        harness.wait_for("the game's window to hold the keyboard",
                         lambda: harness.input_focus() == self.window_id and self.window()["foreground"],
                         timeout)
        return self

    def settle(self):
        """Waits until the game has dealt with what it can be shown to have
        dealt with: the X events sent to it, the messages posted to it, and
        the painting they asked for.

        - The ping comes back once the game's thread has read every X event
          before it, and turned each input into a message in its queue.
        - The probe's sync comes back once the thread has dealt with every
          message posted to it before (wine.Probe.sync).
        - The probe's paint has the thread paint what is invalid (a
          WM_PAINT sent, not waited for), and a last ping comes back once the
          thread has gone idle after it, which is when Wine puts what was
          painted on the X window.
        Windows hands a thread its posted messages before its input: an
        input may still wait in the queue after all this, so a test that must
        know an input dealt with sends a later one whose effect it waits
        for."""
        self.assert_running()
        harness.ping(self.window_id, self.assert_running)
        self.probe.sync()
        self.probe.request("paint")
        harness.ping(self.window_id, self.assert_running)

    def stop(self):
        if self.probe is not None:
            self.probe.stop()
            self.probe = None
        harness._stop(self.process)
        self.process = None
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None

    def log(self):
        return harness._read_log(self.output) if self.output else ""

    def assert_running(self):
        if self.process.poll() is not None:
            raise harness.HarnessError("the game ended (exit %s); its output:\n%s"
                                       % (self.process.returncode, self.log()))

    # -- what the probe reads

    def tree(self):
        self.assert_running()
        return self.probe.request("tree")["tree"]

    def snapshot(self):
        """The accessible children as the real-window harness's Snapshot:
        pictures as fillers, labels, push buttons, in creation order."""
        tree = self.tree()
        controls = []
        for child in tree["children"]:
            role = _ROLE_NAMES.get(child.get("role"))
            if role is None:
                continue
            x, y, width, height = child["place"]
            state = child.get("state", 0)
            controls.append(harness.Control(role, child["name"], x, y, width, height,
                                            not state & STATE_INVISIBLE, bool(state & STATE_FOCUSED)))
        return harness.Snapshot(controls)

    def window(self):
        return self.probe.request("window")["window"]

    def message_box(self):
        box = self.probe.request("box")["box"]
        return box if box["found"] else None
