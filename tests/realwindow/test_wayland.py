#!/usr/bin/python3
"""The game on a Wayland desktop: Weston on its headless backend, started
by the test, with the game on Qt's Wayland support and no X display.

Weston's headless backend has no seat, and Wayland lets no client make
input for another, so the presses here are the screen reader's (AT-SPI
press actions), read back from the accessibility tree; what the window
shows is read from Weston's screenshots, and where and how it shows from
Weston's scene graph and the game's own Wayland requests. Beside them, the
fallback to X where Qt's Wayland support is missing."""

import os
import re
import resource
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import expected  # noqa: E402
from screens import BOX_TITLE, CHOICE_CAPTIONS, GameScreenTest, cannot_open  # noqa: E402
import test_playthrough  # noqa: E402

DESKTOP_ENTRY = "org.wenderlow.Wenderlow"
MISSING = "No such file or directory."


class WaylandGame(harness.Game):
    """The game as a Wayland client of weston, with no X display to fall
    back to."""

    def __init__(self, program, weston, files=None, env=None, **options):
        env = dict(env or {}, QT_QPA_PLATFORM="wayland", DISPLAY=None, **weston.env())
        super().__init__(program, files, env=env, **options)
        self.weston = weston

    def toplevel(self, title=harness.CAPTION):
        """The game's top-level window of that title, as Weston shows it."""
        self.assert_running()
        for window in self.weston.toplevels():
            if window["pid"] == self.process.pid and window["title"] == title and "content" in window:
                return window
        return None

    def _main_window_id(self):
        return self.toplevel()

    def focus_window(self, window_id=None):
        # No client can ask the compositor for another's activation.
        pass

    def _window_is_active(self):
        # Activation is the keyboard's, and a headless Weston has no seat, so
        # no window is ever active there: ready means the window shows its
        # content and its accessible window says it is showing.
        return self.toplevel() is not None and self._window().getState().contains(harness.atspi().STATE_SHOWING)

    def settle(self):
        """Two calls on the window's accessible object: Qt takes the second
        once the handlers of everything before the first have run and what
        they posted is done (see Game.settle)."""
        self.assert_running()
        for _ in range(2):
            harness.wait_for("the game to answer a call on its window's accessible object",
                             lambda: self._window().queryComponent().getExtents(harness.atspi().DESKTOP_COORDS)
                             is not None)

    def screenshot(self):
        """The window's content, its 560 x 380 client area, as Weston shows it."""
        return self.settled_screenshot()

    def settled_screenshot(self, window_id=None, timeout=harness.TIMEOUT):
        # Two screenshots after settles in a row must agree: the repaint a
        # change asked for may still be on its way to the compositor.
        deadline = harness.time.monotonic() + harness.bound(timeout)
        last = None
        while True:
            self.settle()
            window = harness.wait_for("the window in the scene graph", self.toplevel)
            x0, y0, x1, y1 = window["content"]
            now = self.weston.screenshot().crop((x0, y0, x1 - x0, y1 - y0))
            if last is not None and now.pixels == last.pixels:
                return now
            if harness.time.monotonic() > deadline:
                raise harness.HarnessError("the window kept repainting")
            last = now

    def press_box_ok(self):
        """The press action of the error box's OK button."""
        self.app.clearCache()
        for index in range(self.app.childCount):
            window = self.app.getChildAtIndex(index)
            if window is None or window.name == harness.CAPTION:
                continue
            stack = [window]
            while stack:
                node = stack.pop()
                for i in range(node.childCount):
                    child = node.getChildAtIndex(i)
                    if child is None:
                        continue
                    if child.getRoleName() == "push button" and child.name == "OK":
                        action = child.queryAction()
                        for number in range(action.nActions):
                            if action.getName(number).lower() == "press":
                                return action.doAction(number)
                    stack.append(child)
        raise harness.HarnessError("no OK button in an open box")


class WaylandDesktop:
    """A Weston for each test."""

    def start_weston(self):
        weston = harness.Weston()
        self.addCleanup(weston.stop)
        return weston.start()

    def start_game(self, weston, **options):
        game = self.game = WaylandGame(harness.ARGS.program, weston, **options)
        self.addCleanup(game.stop)
        return game.start()


class TheWaylandWindow(WaylandDesktop, GameScreenTest):

    def test_the_window_its_entry_and_its_title_screen(self):
        weston = self.start_weston()
        # The game's own requests to the compositor, as libwayland writes
        # them to standard error.
        game = self.start_game(weston, files=harness.ARGS.files, env={"WAYLAND_DEBUG": "client"})
        window = game.toplevel()
        x0, y0, x1, y1 = window["content"]
        self.assertEqual((x1 - x0, y1 - y0), harness.CLIENT_SIZE)
        # The desktop entry names the icon; the compositor finds the entry by
        # the window's application id.
        self.assertEqual(window["app_id"], DESKTOP_ENTRY)
        self.assertTrue(os.path.exists(os.path.join(os.path.dirname(harness.ARGS.files), "data",
                                                    DESKTOP_ENTRY + ".desktop.in")))
        requests = game.log()
        width, height = harness.CLIENT_SIZE
        # Not resizable: its least and its largest size are the window's.
        for request in ("set_min_size", "set_max_size"):
            sizes = set(re.findall(r"xdg_toplevel@\d+\.%s\((\d+), (\d+)\)" % request, requests))
            self.assertTrue(sizes, "no %s among the requests" % request)
            self.assertEqual(sizes, {(str(width), str(height))}, request)
        self.assertRegex(requests, r'xdg_toplevel@\d+\.set_app_id\("%s"\)' % DESKTOP_ENTRY)
        # The title screen, pixel for pixel.
        shot = game.snapshot()
        title = harness.RgbPicture.from_file(os.path.join(harness.ARGS.build_art, "title.png"))
        compared, differing, _, first = harness.compare_outside(game.settled_screenshot(), title, [])
        self.assertEqual(differing, 0, "%d of %d pixels differ, first %r" % (differing, compared, first))
        self.assertEqual([b.name for b in shot.buttons], [])
        if harness.ARGS.shots:
            weston.screenshot().save_png(os.path.join(harness.ARGS.shots, "wayland-title.png"))

    def test_the_error_box_is_modal_and_closes(self):
        weston = self.start_weston()
        game = self.start_game(weston, files=None, env={"WAYLAND_DEBUG": "client"})
        self.assertTrue(game.press_action("filler", expected.TEXT["titleName"]))
        for _ in range(5):
            before = game.snapshot()
            self.assertTrue(game.press_action("push button", expected.TEXT["next"]))
            game.wait_for_change(before, "a story step")
        choice = game.wait_until("the first choice", lambda shot: len(shot.buttons) == 3)
        self.assertTrue(game.press_action("push button", CHOICE_CAPTIONS[1]))
        box = harness.wait_for("the error box", game.error_box)
        folder = os.path.realpath(game.folder)
        self.assertEqual(box.title, BOX_TITLE)
        self.assertIn(box.role, ("alert", "dialog"))
        self.assertEqual(len(box.texts), 1, box)
        self.assertRegex(box.texts[0], "^(?:%s)$" % cannot_open(r"%s/files/poko[123]\.png" % re.escape(folder),
                                                                MISSING))
        self.assertEqual([label for label, _ in box.buttons], ["OK"])
        # A window of its own, over the game's.
        harness.wait_for("the box's window", lambda: game.toplevel(BOX_TITLE))
        # The compositor keeps it with the game's window, its parent.
        self.assertRegex(game.log(), r"xdg_toplevel@\d+\.set_parent\(xdg_toplevel@\d+\)")
        if harness.ARGS.shots:
            weston.screenshot().save_png(os.path.join(harness.ARGS.shots, "wayland-error-box.png"))
        # While it is up nothing reaches the game.
        self.assertTrue(game.press_action("push button", CHOICE_CAPTIONS[2]))
        self.assertIsNone(game.stays_unchanged(choice), "a press behind the box reached the game")
        self.assertIsNotNone(game.error_box())
        self.assertTrue(game.press_box_ok())
        harness.wait_for("the box to close", lambda: game.error_box() is None)
        harness.wait_for("the box's window to go", lambda: game.toplevel(BOX_TITLE) is None)
        self.assertEqual(game.snapshot().visible_state(), choice.visible_state())
        # With the pictures back the same press plays the activity.
        game.put_files_back(harness.ARGS.files)
        self.assertTrue(game.press_action("push button", CHOICE_CAPTIONS[2]))
        game.wait_until("the activity", lambda shot: [b.name for b in shot.buttons] == [expected.TEXT["next"]])
        self.assertIsNone(game.error_box())


    def test_the_compositor_killed_mid_game(self):
        weston = self.start_weston()
        limits = resource.getrlimit(resource.RLIMIT_CORE)
        self.addCleanup(resource.setrlimit, resource.RLIMIT_CORE, limits)
        resource.setrlimit(resource.RLIMIT_CORE, (limits[1], limits[1]))
        game = self.start_game(weston, files=harness.ARGS.files)
        before = game.snapshot()
        self.assertTrue(game.press_action("filler", expected.TEXT["titleName"]))
        game.wait_for_change(before, "the title press")
        os.kill(weston.process.pid, 9)
        harness.wait_for("the game to end", lambda: game.process.poll() is not None)
        lines = game.log().splitlines()
        self.assertEqual(game.process.returncode, 1, lines)
        # Qt's Wayland plugin may find the broken connection on its event
        # thread and on the main thread alike, and say so from each.
        self.assertTrue(lines, "the game said nothing")
        self.assertEqual(set(lines), {"The Wayland connection broke. Did the Wayland compositor die?"}, lines)
        self.assertLessEqual(len(lines), 2, lines)
        self.assertEqual([name for name in os.listdir(game.folder) if name.startswith("core")], [])


class OrcaOnWayland(WaylandDesktop, GameScreenTest):
    """Orca on the accessibility bus the game reaches through the session
    bus, as on a Wayland desktop. With no seat no window is ever active, so
    Orca has no window to present at start; what each press changed it
    reads as on X."""

    def test_orca_reads_the_presses(self):
        reader = harness.ScreenReader().start()
        self.addCleanup(reader.stop)
        game = self.start_game(self.start_weston(), files=harness.ARGS.files)
        for press in range(3):
            before = game.snapshot()
            mark = reader.mark()
            if press == 0:
                self.assertTrue(game.press_action("filler", expected.TEXT["titleName"]))
            else:
                self.assertTrue(game.press_action("push button", expected.TEXT["next"]))
            game.wait_for_change(before, "press %d" % press)
            _, texts = game.texts()
            said = reader.wait_to_say("Orca to read press %d" % press,
                                      lambda text: text.startswith("notification ") and texts["Message"] in text,
                                      mark)
            print("press %d: Orca said %r" % (press, said), flush=True)
            # One notification for the press, with what it changed.
            self.assertEqual(len([text for text in said if text.startswith("notification ")]), 1, said)


class PlayThroughOnWayland(WaylandDesktop, test_playthrough.PlayThrough):

    def setUp(self):
        self.start_game(self.start_weston(), files=harness.ARGS.files)

    def test_plays_through_by_press_actions(self):
        self.play(by_keyboard=False, by_action=True)

    def assert_a_click_after_the_end_does_nothing(self, shot):
        # Nothing is left to press; the end picture stays.
        self.assertIsNone(self.game.stays_unchanged(shot))
        self.assertEqual(self.wait_for_picture("end.png", shot)[1], ["end.png"])

    # The X ways of playing are the X tests'.
    test_plays_through_by_keyboard = None
    test_plays_through_by_mouse = None


class FallBackToX(GameScreenTest):
    """Asked for Wayland where Qt's Wayland support is not installed, with an
    X display there: the game shows on X instead of ending."""

    def test_without_the_wayland_plugin(self):
        plugins = tempfile.mkdtemp(prefix="wenderlow-plugins-")
        self.addCleanup(shutil.rmtree, plugins, True)
        # Qt's platform plugins, less Wayland's.
        installed = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms"
        for name in os.listdir(installed):
            if "wayland" not in name:
                os.symlink(os.path.join(installed, name), os.path.join(plugins, name))
        for platform in ({"QT_QPA_PLATFORM": "wayland"}, {"QT_QPA_PLATFORM": None, "XDG_SESSION_TYPE": "wayland"}):
            with self.subTest(**platform):
                game = self.game = harness.Game(harness.ARGS.program, files=harness.ARGS.files,
                                                env=dict(platform, QT_QPA_PLATFORM_PLUGIN_PATH=plugins))
                game.start()
                before = game.snapshot()
                game.click(100, 100)
                game.wait_for_change(before, "the title click")
                game.stop()


if __name__ == "__main__":
    harness.main()
