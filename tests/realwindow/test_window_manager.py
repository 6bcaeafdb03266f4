#!/usr/bin/python3
"""The game under a real window manager (openbox with its stock settings and
theme): maximising, resizing and a double click on the caption all leave the
client area at 560 x 380, and the close box in the title bar ends the program
with exit status 0.  The same gestures on a window that may change its size
(xmessage) do change it, so the checks can tell."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

START_MESSAGE = harness.expected.CONTROL["Message"].caption
# openbox's stock theme (Clearlooks) draws each title bar button with a 1 px
# outline in this colour while the window is active; the stock layout NLIMC
# puts iconify, maximise and close, in that order, at the right end.
BUTTON_OUTLINE = (0x49, 0x67, 0x8B)


class Framed:
    """A client window that openbox has put in a frame."""

    def __init__(self, window_id):
        self.window_id = window_id
        self.extents = harness.wait_for("openbox to frame window %d" % window_id,
                                        lambda: harness.frame_extents(window_id))

    def client(self):
        x, y, width, height, _ = harness.window_geometry(self.window_id)
        return x, y, width, height

    def size(self):
        return self.client()[2:]

    def caption_point(self):
        """The middle of the title bar, on the caption text."""
        x, y, width, _ = self.client()
        return x + width // 2, y - self.extents[2] // 2

    def title_buttons(self):
        """(first, last) columns of each button right of the caption, read
        from the screen along the middle of the title bar, once openbox has
        drawn the three of an active window there (it draws the frame, and
        draws it again as active, after it has taken the window)."""
        def three():
            found = self._title_buttons()
            return found if len(found) == 3 else None
        return harness.wait_for("openbox to draw iconify, maximise and close in the active title bar",
                                three)

    def _title_buttons(self):
        x, _, width, _ = self.client()
        caption_x, middle = self.caption_point()
        screen = harness.screenshot_of("root")
        outline = [column for column in range(caption_x, x + width + self.extents[1])
                   if screen.pixel(column, middle) == BUTTON_OUTLINE]
        # A button shows as its left and right outline on this row.
        return [(outline[i], outline[i + 1]) for i in range(0, len(outline) - 1, 2)]

    def button_point(self, which):
        buttons = self.title_buttons()
        first, last = buttons[{"maximise": 1, "close": 2}[which]]
        return (first + last) // 2, self.caption_point()[1]

    def state(self):
        return harness.window_property(self.window_id, "_NET_WM_STATE")

    def wait_for_state(self, atom, present, what):
        harness.wait_for(what, lambda: (atom in self.state()) == present)

    # -- what a player does to the frame

    def ask_to_maximise(self):
        # As a pager or wmctrl asks: add both maximised states, from an application.
        harness.send_wm_message(self.window_id, "_NET_WM_STATE", 1,
                                "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                                1, 0)
        # openbox answers messages in order: once the next one shows, the
        # maximise request has been dealt with.
        harness.send_wm_message(self.window_id, "_NET_WM_STATE", 1, "_NET_WM_STATE_ABOVE", 0,
                                1, 0)
        self.wait_for_state("_NET_WM_STATE_ABOVE", True, "openbox to take the requests")

    def click_maximise_button(self):
        x, y = self.button_point("maximise")
        harness.x_tool("xdotool", "mousemove", str(x), str(y), "click", "1")
        self.shade_and_unshade()

    def double_click_caption(self):
        x, y = self.caption_point()
        harness.x_tool("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2",
                       "--delay", "80", "1")
        self.shade_and_unshade()

    def drag_with_alt_and_right_button(self):
        # openbox's stock binding for resizing a window from anywhere inside it.
        x, y, width, height = self.client()
        # In steps, as a hand moves: openbox starts a drag only once the
        # pointer has moved past its threshold with the button held.
        steps = ["mousemove", str(x + width - 20), str(y + height - 20),
                 "keydown", "alt", "sleep", "0.2", "mousedown", "3", "sleep", "0.2"]
        for step in range(1, 11):
            steps += ["mousemove", str(x + width - 20 + 20 * step),
                      str(y + height - 20 + 15 * step), "sleep", "0.05"]
        harness.x_tool("xdotool", *steps, "mouseup", "3", "keyup", "alt")
        self.shade_and_unshade()

    def ask_for_size(self, width, height):
        window = str(self.window_id)
        harness.x_tool("xdotool", "windowsize", window, width, height)
        # A move through openbox afterwards: once it lands, openbox has dealt
        # with the size request before it.
        x, y, _, _ = self.client()
        harness.x_tool("xdotool", "windowmove", window, str(x + 7), str(y + 5))
        harness.wait_for("openbox to move the window", lambda: self.client()[:2] != (x, y))

    def shade_and_unshade(self):
        """Scrolls up and down on the caption, which openbox's stock
        bindings take as shade and unshade: seeing both happen proves that
        the caption is where the test points and that openbox has dealt with
        every input before them."""
        x, y = self.caption_point()
        harness.x_tool("xdotool", "mousemove", str(x), str(y), "click", "4")
        self.wait_for_state("_NET_WM_STATE_SHADED", True, "a scroll up to shade the window")
        harness.x_tool("xdotool", "mousemove", str(x), str(y), "click", "5")
        self.wait_for_state("_NET_WM_STATE_SHADED", False, "a scroll down to unshade it")
        harness.wait_for("the client window to show again",
                         lambda: harness.window_geometry(self.window_id)[4])


class WithOpenbox(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.wm = harness.WindowManager().start()

    @classmethod
    def tearDownClass(cls):
        cls.wm.stop()


class GameUnderOpenbox(WithOpenbox):

    def setUp(self):
        self.game = harness.Game(harness.ARGS.program, harness.ARGS.files)
        self.addCleanup(self.game.stop)
        self.game.start()
        self.frame = Framed(self.game.window_id)
        # The title click, so that the game shows its labels and つぎへ.
        before = self.game.snapshot()
        self.game.click(100, 100)
        self.started = self.game.wait_until(
            "つぎへ after the title click", lambda s: [b.name for b in s.buttons] == ["つぎへ"])
        self.assertEqual(self.game.texts()[1]["Message"], START_MESSAGE)
        self.assertNotEqual(before.visible_state(), self.started.visible_state())

    def assert_still_560_by_380(self, after):
        game = self.game
        # Nothing announces that a request was turned down.  The gesture
        # helpers above return once openbox has dealt with it (a later
        # request of theirs has been carried out); the game has answered
        # whatever openbox did once it has settled.
        game.settle()
        self.assertEqual(game.client_size(), harness.CLIENT_SIZE, "client size " + after)
        extents = game._window().queryComponent().getExtents(harness.atspi().DESKTOP_COORDS)
        self.assertEqual((extents.width, extents.height), harness.CLIENT_SIZE, after)
        shot, texts = game.texts()
        self.assertEqual(texts["Message"], START_MESSAGE, after)
        self.assertEqual([(b.name, b.box) for b in shot.buttons],
                         [(harness.expected.CONTROL["Com1"].caption, harness.expected.box("Com1"))], after)
        # The picture still covers the same part of the window.
        self.assertEqual([f.box for f in shot.fillers if f.showing],
                         [f.box for f in self.started.fillers if f.showing], after)

    def test_frame_is_openbox_decoration_around_a_560_by_380_client(self):
        left, right, top, bottom = self.frame.extents
        self.assertGreater(top, 10, "a title bar tall enough for the buttons")
        self.assertEqual(self.game.client_size(), harness.CLIENT_SIZE)
        allowed = harness.window_property(self.game.window_id, "_NET_WM_ALLOWED_ACTIONS")
        print("frame extents %s; allowed actions: %s" % (self.frame.extents, allowed),
              flush=True)
        self.assertIn("_NET_WM_ACTION_CLOSE", allowed)
        buttons = self.frame.title_buttons()
        print("title bar buttons (columns): %r" % buttons, flush=True)
        self.assertEqual(len(buttons), 3, buttons)
        # The close button sits at the right end of the frame.
        x, _, width, _ = self.frame.client()
        self.assertLess(buttons[-1][1], x + width + right)
        self.assertGreater(buttons[-1][1], x + width + right - 10)
        self.assertTrue(all(b - a > 5 for a, b in buttons), buttons)

    def test_caption_shows_the_heart_that_the_window_gives_the_window_manager(self):
        sizes, wrong = harness.icons_that_are_not_the_heart(self.game.window_id, harness.ARGS.build_art)
        print("icon sizes given to the window manager: %s" % sizes, flush=True)
        self.assertIn((32, 32), sizes)
        self.assertEqual(wrong, [])
        start = harness.wait_for_heart_in_caption(self.game.window_id)
        if harness.ARGS.shots:
            start.save_png(os.path.join(harness.ARGS.shots, "linux-caption.png"))

    def test_maximise_request_keeps_560_by_380(self):
        self.frame.ask_to_maximise()
        print("state after the maximise request: %r" % self.frame.state(), flush=True)
        self.assert_still_560_by_380("after the maximise request")

    def test_maximise_button_keeps_560_by_380(self):
        self.frame.click_maximise_button()
        self.assert_still_560_by_380("after a click on the maximise button")

    def test_double_click_on_the_caption_keeps_560_by_380(self):
        self.frame.double_click_caption()
        self.assert_still_560_by_380("after a double click on the caption")

    def test_resize_requests_keep_560_by_380(self):
        for width, height in (("800", "600"), ("300", "200"), ("100%", "100%")):
            self.frame.ask_for_size(width, height)
            self.assert_still_560_by_380("after asking for %s x %s" % (width, height))

    def test_dragging_with_alt_and_the_right_button_keeps_560_by_380(self):
        self.frame.drag_with_alt_and_right_button()
        self.assert_still_560_by_380("after an Alt+right-button drag")

    def test_close_button_ends_the_program_with_status_0(self):
        game = self.game
        x, y = self.frame.button_point("close")
        game.click_screen(x, y)
        try:
            code = game.process.wait(harness.bound(harness.TIMEOUT))
        except subprocess.TimeoutExpired:
            self.fail("the program was still running %.0f s after a click on the close button"
                      % harness.bound(harness.TIMEOUT))
        self.assertEqual(code, 0, "exit status after the close button; output:\n%s" % game.log())
        self.assertEqual(harness.find_windows(harness.CAPTION), [])


class KeysUnderOpenbox(WithOpenbox):
    """Under a window manager, which activates the window and moves the
    keyboard focus itself, the keyboard still starts the game at the title
    and goes on at つぎへ, after a key or a click."""

    STEP_1 = harness.expected.STORY[1]
    NEXT = (harness.expected.CONTROL["Com1"].caption, harness.expected.box("Com1"))

    def setUp(self):
        self.game = harness.Game(harness.ARGS.program, harness.ARGS.files)
        self.addCleanup(self.game.stop)
        self.game.start()
        Framed(self.game.window_id)

    def started(self, how):
        shot = self.game.wait_until("つぎへ after %s" % how,
                                    lambda s: [(b.name, b.box) for b in s.buttons] == [self.NEXT])
        self.assertEqual(self.game.texts()[1]["Message"], START_MESSAGE)
        self.assertIsNotNone(shot.focused_button, "つぎへ has the keyboard after %s" % how)
        return shot

    def return_goes_on(self, shot):
        self.game.key("Return")
        self.game.wait_for_change(shot, "Return to press つぎへ")
        self.assertEqual(self.game.texts()[1]["Message"], self.STEP_1)

    def test_return_at_the_title_starts_and_the_next_return_presses_the_next_button(self):
        self.game.key("Return")
        self.return_goes_on(self.started("Return at the title"))

    def test_after_a_click_on_the_title_return_presses_the_next_button(self):
        self.game.click(100, 100)
        self.return_goes_on(self.started("the title click"))


class ResizableWindowUnderOpenbox(WithOpenbox):
    """The gestures above, on a window that is free to change its size."""

    def setUp(self):
        self.process = subprocess.Popen(
            ["xmessage", "-geometry", "300x200+100+100", "a window of any size"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self.stop)
        window = harness.wait_for("the xmessage window", lambda: harness.find_windows("xmessage"))
        self.frame = Framed(window[0])
        # Active, so that the title bar wears the colours the buttons are found by.
        harness.x_tool("xdotool", "windowactivate", "--sync", str(self.frame.window_id))
        self.size = self.frame.size()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)

    def assert_grew(self, after):
        harness.wait_for("the size to grow from %r %s" % (self.size, after),
                         lambda: all(a > b for a, b in zip(self.frame.size(), self.size)))

    def test_maximise_request_maximises_it(self):
        self.frame.ask_to_maximise()
        self.assert_grew("after the maximise request")

    def test_maximise_button_maximises_it(self):
        self.frame.click_maximise_button()
        self.assert_grew("after a click on the maximise button")

    def test_double_click_on_the_caption_maximises_it(self):
        self.frame.double_click_caption()
        self.assert_grew("after a double click on the caption")

    def test_resize_request_resizes_it(self):
        self.frame.ask_for_size("500", "400")
        self.assert_grew("after asking for 500 x 400")

    def test_dragging_with_alt_and_the_right_button_resizes_it(self):
        self.frame.drag_with_alt_and_right_button()
        self.assert_grew("after an Alt+right-button drag")


if __name__ == "__main__":
    harness.main()
