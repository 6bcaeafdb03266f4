#!/usr/bin/python3
"""Hostile input in the real window, third round: a screen reader's press
while the error box is up, folder names that would garble the box, paths too
long for it, and session or accessibility buses that take a connection and
never answer."""

import os
import re
import resource
import shutil
import socket
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from screens import (ALL_BUTTONS_BOX, BOX_TITLE, CHOICE_CAPTIONS, TEXT_BOXES, GameScreenTest,  # noqa: E402
                     button_centre, cannot_open)

COM2_CENTRE = button_centre(104)
SCREEN = (1024, 768)
MISSING = "No such file or directory."
# The activity the screen reader presses behind the box.
THIRD_CHOICE = CHOICE_CAPTIONS[2]


def make_deep_folder(root, total_bytes):
    """Folders of 250 letters inside root, one in the next, so that the
    path of files/poko1.png in the deepest is total_bytes long; made a
    folder at a time, as no single path that long can be given."""
    path = os.path.realpath(root)
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    number = 0
    try:
        while True:
            left = total_bytes - len(os.fsencode(path)) - len("/files/poko1.png") - 1
            if left <= 0:
                break
            name = ("%03d" % number).ljust(250 if left > 255 else left, "d")
            os.mkdir(name, dir_fd=fd)
            inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
            path += "/" + name
            number += 1
    finally:
        os.close(fd)
    return path


class FakeBus:
    """A bus that takes connections and then fails the client: "silent" says
    nothing (the kernel completes each connection in the listening queue, and
    nobody reads); "half" answers the handshake's first line, as a bus that
    accepts the client's credentials, and then nothing more. It listens on a
    unix path (at path, if given), an abstract name, a TCP port, or one with
    a nonce; or it is a program that libdbus runs and talks to over its
    standard input and output (unixexec)."""

    GUID = "0123456789abcdef0123456789abcdef"

    def __init__(self, kind, behaviour, path=None):
        self.folder = tempfile.mkdtemp(prefix="wenderlow-bus-")
        self.socket = None
        self.clients = []
        if kind == "unixexec":
            program = os.path.join(self.folder, "bus")
            with open(program, "w") as script:
                script.write("#!/bin/sh\n")
                if behaviour == "half":
                    script.write("read -r line\nprintf 'OK %s\\r\\n'\n" % self.GUID)
                script.write("exec sleep 600\n")
            os.chmod(program, 0o755)
            self.address = "unixexec:path=" + program
            return
        if kind in ("tcp", "nonce-tcp"):
            self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.socket.bind(("127.0.0.1", 0))
            self.address = "tcp:host=127.0.0.1,port=%d" % self.socket.getsockname()[1]
            if kind == "nonce-tcp":
                nonce = os.path.join(self.folder, "nonce")
                with open(nonce, "wb") as out:
                    out.write(os.urandom(16))
                self.address = "nonce-" + self.address + ",noncefile=" + nonce
        elif kind == "abstract":
            name = "wenderlow-bus-%d-%s" % (os.getpid(), os.path.basename(self.folder))
            self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.socket.bind("\0" + name)
            self.address = "unix:abstract=" + name
        else:
            self.path = path or os.path.join(self.folder, "bus")
            self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.socket.bind(self.path)
            self.address = "unix:path=" + self.path
        self.socket.listen(64)
        if behaviour == "half":
            threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.socket.accept()
            except OSError:
                return
            self.clients.append(client)
            threading.Thread(target=self._answer_first_line, args=(client,), daemon=True).start()

    def _answer_first_line(self, client):
        try:
            heard = b""
            while b"\r\n" not in heard:
                got = client.recv(4096)
                if not got:
                    return
                heard += got
            client.sendall(b"OK %s\r\n" % self.GUID.encode())
            while client.recv(4096):
                pass
        except OSError:
            pass

    def close(self):
        for client in self.clients:
            client.close()
        if self.socket:
            try:
                self.socket.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.socket.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class HostileInputRound3(GameScreenTest):

    def start(self, **options):
        game = self.game = harness.Game(harness.ARGS.program, **options)
        self.addCleanup(game.stop)
        game.start()
        return game

    def open_boxes(self, game):
        """The program's windows other than the main one, as X shows them."""
        return [window for window in harness.find_windows(BOX_TITLE) if window != game.window_id]

    def test_a_screen_readers_press_behind_the_box_changes_nothing(self):
        game = self.start(files=None)
        choice = self.to_the_first_choice(game)
        game.click(*COM2_CENTRE)
        folder = os.path.realpath(game.folder)
        box, _ = self.assert_error_box(cannot_open(r"%s/files/poko[123]\.png" % re.escape(folder), MISSING))

        # Without the pictures the press would open a second box; with them
        # it would play the activity behind the first.
        for pictures in ("missing", "back"):
            with self.subTest(pictures=pictures):
                if pictures == "back":
                    game.put_files_back(harness.ARGS.files)
                self.assertTrue(game.press_action("push button", THIRD_CHOICE))
                self.assertIsNone(game.stays_unchanged(choice), "the press reached the game")
                self.assertEqual(len(self.open_boxes(game)), 1, "a second box opened")
                still = game.error_box()
                self.assertIsNotNone(still)
                self.assertEqual(still.texts, box.texts)

        game.close_error_box(box, with_key=True)
        self.assertEqual(game.snapshot().visible_state(), choice.visible_state())
        # With the box gone the same press action plays the activity.
        self.assertTrue(game.press_action("push button", THIRD_CHOICE))
        game.wait_until("the activity", lambda shot: [b.name for b in shot.buttons] == ["つぎへ"])
        self.assertIsNone(game.error_box())

    def test_bidi_and_newline_in_folder_names_read_back_as_codes(self):
        for prefix, codes in (("wenderlow-rtl-\u202egnp.1okop-", {"\u202e": "<U+202E>"}),
                              ("wenderlow-new\nline-", {"\n": "<U+000A>"})):
            with self.subTest(prefix=prefix):
                game = self.start(files=None, folder_prefix=prefix)
                self.to_the_first_choice(game)
                game.click(*COM2_CENTRE)
                shown = os.path.realpath(game.folder)
                for character, code in codes.items():
                    self.assertIn(character, shown)
                    shown = shown.replace(character, code)
                box, _ = self.assert_error_box(
                    cannot_open(r"%s/files/poko[123]\.png" % re.escape(shown), MISSING))
                game.close_error_box(box, with_key=True)
                game.stop()

    def assert_box_on_screen(self, game, box, box_window, name):
        x, y, width, height, _ = harness.window_geometry(box_window)
        self.assertTrue(0 <= x and x + width <= SCREEN[0] and 0 <= y and y + height <= SCREEN[1],
                        (name, x, y, width, height))
        for label, (bx, by, bw, bh) in box.buttons:
            self.assertTrue(0 <= bx and bx + bw <= SCREEN[0] and 0 <= by and by + bh <= SCREEN[1],
                            (name, label, bx, by, bw, bh))
        # What the screen shows: the box's frame and its OK button, lettered.
        screen = game.settled_screenshot("root")
        if harness.ARGS.shots:
            screen.save_png(os.path.join(harness.ARGS.shots, "error-box-%s.png" % name))
        (ok,) = [place for label, place in box.buttons if label == "OK"]
        self.assertGreater(harness.dark_pixels(screen, ok), 10, "%s: OK is not drawn" % name)
        self.assertGreater(harness.red_pixels(game.settled_screenshot(box_window)), 40,
                           "%s: the box's icon is not drawn" % name)

    def test_a_long_folder_name_and_long_paths_keep_the_box_on_the_screen(self):
        root = tempfile.mkdtemp(prefix="wenderlow-deep-")
        self.addCleanup(shutil.rmtree, root, True)
        for branch in ("a", "b"):
            os.mkdir(os.path.join(root, branch))
        cases = (
            # One folder name of 254 letters, with nowhere to break: it fits.
            ("254-letter-name", {"folder_prefix": "wenderlow-" + "x" * 236}, None, False),
            ("4438-byte-path", {"cwd": make_deep_folder(os.path.join(root, "a"), 4438)}, 4438, True),
            ("12076-byte-path", {"cwd": make_deep_folder(os.path.join(root, "b"), 12076)}, 12076, True),
        )
        for name, options, length, shortened in cases:
            with self.subTest(case=name):
                game = self.start(files=None, **options)
                self.to_the_first_choice(game)
                game.click(*COM2_CENTRE)
                folder = os.path.realpath(options.get("cwd") or game.folder)
                if length:
                    self.assertEqual(len(os.fsencode(folder + "/files/poko1.png")), length)
                else:
                    self.assertEqual(len(os.path.basename(folder)), 254)
                if shortened:
                    # Its start, "…" in the middle, and the file's name; the
                    # whole message is the box's detailed text.
                    pattern = cannot_open(r"%s[^\"]*…/poko[123]\.png" % re.escape(folder[:40]), MISSING)
                    box, box_window = self.assert_error_box(pattern, name, buttons=("OK", "Show Details..."))
                else:
                    pattern = cannot_open(r"%s/files/poko[123]\.png" % re.escape(folder), MISSING)
                    box, box_window = self.assert_error_box(pattern, name)
                self.assert_box_on_screen(game, box, box_window, name)
                game.close_error_box(box, with_key=False)
                game.stop()


class SilentBuses(GameScreenTest):
    """A bus that never answers costs a second at start-up; then the game
    plays without screen-reader support and says so in one line."""

    def start_without_screen_reader(self, env, runtime=None):
        if runtime is None:
            runtime = tempfile.mkdtemp(prefix="wenderlow-runtime-")
            self.addCleanup(shutil.rmtree, runtime, True)
        # A runtime folder of its own, so that Qt has nothing to say of it.
        game = self.game = harness.Game(harness.ARGS.program, files=harness.ARGS.files,
                                        env=dict(env, XDG_RUNTIME_DIR=runtime))
        self.addCleanup(game.stop)
        game.start(accessible=False)
        return game, game.shown_after

    def assert_a_press_works(self, game):
        # Without the tree, the screen is all there is to read: each press
        # starts from a screen known to be drawn whole, the title and then the
        # start picture under the texts, and must change it.
        title = harness.RgbPicture.from_file(os.path.join(harness.ARGS.build_art, "title.png"))
        start = harness.RgbPicture.from_file(os.path.join(harness.ARGS.build_art, "start.png"))
        covered = TEXT_BOXES + [ALL_BUTTONS_BOX]
        for x, y, what, shown, masks in ((100, 100, "the title click", title, []),
                                         (*button_centre(32), "つぎへ", start, covered)):
            def drawn():
                shot = game.screenshot()
                return shot if not harness.compare_outside(shot, shown, masks)[1] else None
            before = harness.wait_for("the screen to be drawn before %s" % what, drawn)
            game.click(x, y)
            harness.wait_for(what, lambda: game.screenshot().pixels != before.pixels)

    def assert_one_line(self, game, pattern):
        lines = game.log().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], pattern)

    def silent_bus(self, kind="unix", behaviour="silent", path=None):
        bus = FakeBus(kind, behaviour, path)
        self.addCleanup(bus.close)
        return bus

    def name_display_bus(self, address):
        """Has the display name address as its accessibility bus until the
        test ends. This process's own connection to the real one is made
        first, while the display still names it."""
        harness.atspi().Registry.getDesktop(0)
        named = harness.x_tool("xprop", "-root", "AT_SPI_BUS").strip()
        self.assertIn('"', named, "the display names no accessibility bus")
        real = named.split('"')[1]
        harness.x_tool("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address)
        return lambda: harness.x_tool("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", real)

    def test_every_kind_of_bus_that_stops_answering(self):
        # Every way a client finds a bus, each kind of address, and a bus that
        # never speaks or one that answers the first line of the handshake
        # only: the window within about two seconds, one line naming the
        # address, and a game that plays.
        accessibility = r"; the game plays without screen-reader support, so a screen reader will not hear it\.$"
        places = {
            "session": ("DBUS_SESSION_BUS_ADDRESS=%s", "the D-Bus session bus"),
            "runtime": ("$XDG_RUNTIME_DIR/bus: %s", "the D-Bus session bus"),
            "accessibility": ("AT_SPI_BUS_ADDRESS=%s", "the accessibility bus"),
            "display": ("the display's AT_SPI_BUS property: %s", "the accessibility bus"),
        }
        kinds = ("unix", "abstract", "tcp", "nonce-tcp", "unixexec")
        times = []
        for place, (where, bus_name) in places.items():
            for kind in (("unix",) if place == "runtime" else kinds):
                for behaviour in ("silent", "half"):
                    with self.subTest(place=place, kind=kind, behaviour=behaviour):
                        runtime = tempfile.mkdtemp(prefix="wenderlow-runtime-")
                        try:
                            bus = FakeBus(kind, behaviour, os.path.join(runtime, "bus") if place == "runtime"
                                          else None)
                            restore = None
                            env = {}
                            if place == "session":
                                env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
                            elif place == "runtime":
                                env["DBUS_SESSION_BUS_ADDRESS"] = ""
                            elif place == "accessibility":
                                env["AT_SPI_BUS_ADDRESS"] = bus.address
                            else:
                                restore = self.name_display_bus(bus.address)
                            try:
                                game, took = self.start_without_screen_reader(env, runtime)
                                times.append("%s %s %s %.2f s" % (place, kind, behaviour, took))
                                self.assertLess(took, harness.bound(3), "the window came after %.1f s" % took)
                                named = where % (bus.path if place == "runtime" else bus.address)
                                self.assert_one_line(game, r"^Project1: %s \(%s\) does not answer within 1 s%s"
                                                     % (bus_name, re.escape(named), accessibility))
                                self.assert_a_press_works(game)
                                game.stop()
                            finally:
                                if restore:
                                    restore()
                                bus.close()
                        finally:
                            shutil.rmtree(runtime, ignore_errors=True)
        print("the window came after: " + ", ".join(times), flush=True)

    def test_a_dbus_launch_that_never_answers(self):
        # With no session bus to be found, libdbus runs dbus-launch to find
        # or start one; this one never says where.
        if os.path.exists("/usr/bin/dbus-launch"):
            self.skipTest("libdbus runs the installed dbus-launch before any on the PATH")
        tools = tempfile.mkdtemp(prefix="wenderlow-tools-")
        self.addCleanup(shutil.rmtree, tools, True)
        with open(os.path.join(tools, "dbus-launch"), "w") as script:
            script.write("#!/bin/sh\nexec sleep 600\n")
        os.chmod(os.path.join(tools, "dbus-launch"), 0o755)
        game, took = self.start_without_screen_reader(
            {"DBUS_SESSION_BUS_ADDRESS": "", "PATH": tools + os.pathsep + os.environ["PATH"]})
        self.assertLess(took, harness.bound(3), "the window came after %.1f s" % took)
        self.assert_one_line(game, r"^Project1: the D-Bus session bus \(autolaunch: through dbus-launch\) does not "
                                   r"answer within 1 s; .*a screen reader will not hear it\.$")
        self.assert_a_press_works(game)

    def test_a_silent_session_bus(self):
        bus = self.silent_bus()
        game, took = self.start_without_screen_reader({"DBUS_SESSION_BUS_ADDRESS": bus.address})
        self.assertLess(took, 5, "the window came after %.1f s" % took)
        self.assert_one_line(game, r"^Project1: the D-Bus session bus \(DBUS_SESSION_BUS_ADDRESS=%s\) does not "
                                   r"answer within 1 s; .*a screen reader will not hear it\.$"
                             % re.escape(bus.address))
        self.assert_a_press_works(game)

    def test_a_silent_accessibility_bus(self):
        bus = self.silent_bus()
        game, took = self.start_without_screen_reader({"AT_SPI_BUS_ADDRESS": bus.address})
        self.assertLess(took, 5, "the window came after %.1f s" % took)
        self.assert_one_line(game, r"^Project1: the accessibility bus \(AT_SPI_BUS_ADDRESS=%s\) does not "
                                   r"answer within 1 s; .*a screen reader will not hear it\.$"
                             % re.escape(bus.address))
        self.assert_a_press_works(game)

    def test_a_silent_accessibility_bus_named_by_the_display(self):
        # This process's own connection to the accessibility bus is made
        # first, while the display still names the real one.
        harness.atspi().Registry.getDesktop(0)
        named = harness.x_tool("xprop", "-root", "AT_SPI_BUS").strip()
        self.assertIn('"', named, "the display names no accessibility bus")
        address = named.split('"')[1]
        bus = self.silent_bus()
        harness.x_tool("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", bus.address)
        self.addCleanup(harness.x_tool, "xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address)
        game, took = self.start_without_screen_reader({})
        self.assertLess(took, 5, "the window came after %.1f s" % took)
        self.assert_one_line(game, r"^Project1: the accessibility bus \(the display's AT_SPI_BUS property: %s\) "
                                   r"does not answer within 1 s; .*a screen reader will not hear it\.$"
                             % re.escape(bus.address))
        self.assert_a_press_works(game)

    def test_a_missing_bus_stays_silent(self):
        missing = os.path.join(tempfile.gettempdir(), "wenderlow-no-such-bus-%d" % os.getpid())
        game, took = self.start_without_screen_reader({"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + missing})
        self.assertLess(took, 5, "the window came after %.1f s" % took)
        self.assertEqual(game.log(), "")
        self.assert_a_press_works(game)


class TheDisplayGoes(GameScreenTest):
    """The X server dies under a game in progress: the game ends with status
    1 and Qt's one line, never a crash and never a core file."""

    def test_the_x_server_killed_mid_game(self):
        # A display of its own to kill; the tools that find and drive the
        # window go to it meanwhile.
        main_display = os.environ["DISPLAY"]
        display = harness.Display(first_number=150, accessibility_bus=False)
        self.addCleanup(display.stop)
        self.addCleanup(os.environ.__setitem__, "DISPLAY", main_display)
        display.start()
        # A crash would write its core into the working folder, where the
        # system puts it there and the limit allows one.
        limits = resource.getrlimit(resource.RLIMIT_CORE)
        self.addCleanup(resource.setrlimit, resource.RLIMIT_CORE, limits)
        resource.setrlimit(resource.RLIMIT_CORE, (limits[1], limits[1]))
        runtime = tempfile.mkdtemp(prefix="wenderlow-runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        game = self.game = harness.Game(harness.ARGS.program, files=harness.ARGS.files,
                                        env={"DISPLAY": display.name, "XDG_RUNTIME_DIR": runtime})
        self.addCleanup(game.stop)
        game.start(accessible=False)
        # Mid-game: past the title, the story under way.
        before = game.screenshot()
        game.click(100, 100)
        harness.wait_for("the title click", lambda: game.screenshot().pixels != before.pixels)
        os.kill(display.xvfb.pid, 9)
        # Killed, the server leaves its lock and socket behind for the next.
        number = display.name.lstrip(":")
        for stale in ("/tmp/.X%s-lock" % number, "/tmp/.X11-unix/X%s" % number):
            self.addCleanup(lambda path=stale: os.path.exists(path) and os.unlink(path))
        harness.wait_for("the game to end", lambda: game.process.poll() is not None)
        lines = game.log().splitlines()
        self.assertEqual(game.process.returncode, 1, lines)
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^The X11 connection broke \(error \d+\)\. Did the X11 server die\?$")
        self.assertEqual([name for name in os.listdir(game.folder) if name.startswith("core")], [])


if __name__ == "__main__":
    harness.main()
