#!/usr/bin/python3
"""What a hostile user can throw at the real window: a FIFO in a picture's
place, a working folder whose name looks like markup, a key held down with the
X server repeating it, one let go while another program has the keyboard, and
Qt's own command-line options."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from screens import CHOICE_CAPTIONS, HEROINES, GameScreenTest, cannot_open  # noqa: E402

COM1_CENTRE = harness.expected.centre("Com1")
COM2_CENTRE = harness.expected.centre("Com2")
# The first story lines, in the order the first presses show them.
STEP_1 = "今日から、楽しい高校生活のはじまり！"


class HostileInput(GameScreenTest):

    def start(self, **options):
        game = self.game = harness.Game(harness.ARGS.program, **options)
        self.addCleanup(game.stop)
        game.start()
        before = game.snapshot()
        game.click(100, 100)
        game.wait_until("つぎへ after the title click",
                        lambda shot: [b.name for b in shot.buttons] == ["つぎへ"])
        self.assertNotEqual(game.snapshot().visible_state(), before.visible_state())
        return game

    def press_to_the_first_choice(self, game):
        for _ in range(5):
            before = game.snapshot()
            game.click(*COM1_CENTRE)
            game.wait_for_change(before, "a story step")
        game.wait_until("the first choice", lambda shot: len(shot.buttons) == 3)

    def test_fifo_in_a_pictures_place_is_reported_at_once_and_the_game_goes_on(self):
        game = self.start(files=harness.ARGS.files)
        self.press_to_the_first_choice(game)
        for name in HEROINES:
            path = os.path.join(game.folder, "files", name)
            os.remove(path)
            os.mkfifo(path)

        game.click(*COM2_CENTRE)
        # A blocking open would never show the box.
        box, _ = self.assert_error_box(cannot_open(
            r"%s/files/poko[123]\.png" % re.escape(os.path.realpath(game.folder)),
            "It is a named pipe (FIFO), not a picture file."))
        game.close_error_box(box, with_key=True)
        shot = game.snapshot()
        self.assertEqual([b.name for b in shot.buttons], CHOICE_CAPTIONS)

        for name in HEROINES:
            os.remove(os.path.join(game.folder, "files", name))
            subprocess.run(["cp", os.path.join(harness.ARGS.files, name),
                            os.path.join(game.folder, "files", name)], check=True)
        game.click(*COM2_CENTRE)
        shot = game.wait_until("the activity with the pictures back",
                               lambda shot: [b.name for b in shot.buttons] == ["つぎへ"])
        self.assertIsNone(game.error_box())

    def test_a_long_working_folder_name_full_of_markup_is_shown_as_it_is(self):
        # No slash, so the name stays one folder, and long enough that the
        # path has nowhere to break.
        prefix = "wenderlow-<u>under &amp; <img src=x.png>-" + "x" * 200 + "-"
        game = self.start(files=None, folder_prefix=prefix)
        self.press_to_the_first_choice(game)
        game.click(*COM2_CENTRE)
        folder = os.path.realpath(game.folder)
        self.assertIn("<u>under &amp; <img src=x.png>", folder)
        box, box_window = self.assert_error_box(cannot_open(
            r"%s/files/poko[123]\.png" % re.escape(folder), "No such file or directory."))

        # The box and its OK button lie within the 1024 x 768 screen.
        x, y, width, height, _ = harness.window_geometry(box_window)
        self.assertTrue(0 <= x and x + width <= 1024 and 0 <= y and y + height <= 768,
                        (x, y, width, height))
        (_, (bx, by, bw, bh)), = box.buttons
        self.assertTrue(0 <= bx and bx + bw <= 1024 and 0 <= by and by + bh <= 768, box.buttons)
        if harness.ARGS.shots:
            harness.screenshot_of(box_window).save_png(
                os.path.join(harness.ARGS.shots, "error-box-markup-path.png"))
        game.close_error_box(box, with_key=False)

    def test_a_held_key_presses_once(self):
        game = self.start(files=harness.ARGS.files)
        subprocess.run(["xset", "r", "on"], check=True)
        # The X server's usual delay and rate: a 3 s hold repeats dozens of times.
        subprocess.run(["xset", "r", "rate", "300", "30"], check=True)
        game.focus_window()
        game.key("Tab")
        game.wait_until("つぎへ to take the keyboard", lambda shot: shot.focused_button is not None)

        seen = ["わたし、ポコ！"]
        for key in ("Return", "KP_Enter", "space"):
            before = game.snapshot()
            game.hold_key(key, 3)
            game.wait_for_change(before, "the held %s to press つぎへ" % key)
            self.assertIsNone(game.stays_unchanged(game.snapshot()),
                              "the held %s went on pressing" % key)
            message = game.texts()[1]["Message"]
            self.assertNotIn(message, seen, "the held %s pressed more than once" % key)
            seen.append(message)
        self.assertEqual(seen[1], STEP_1)

        # Two separate presses still count twice, and with the three holds
        # they make the five presses that open the first choice.
        before = game.snapshot()
        game.key("Return")
        game.wait_for_change(before, "the first of two presses")
        middle = game.snapshot()
        game.key("Return")
        game.wait_for_change(middle, "the second of two presses")
        self.assertEqual(len(game.snapshot().buttons), 3, "two presses reach the first choice")

    def test_a_key_released_while_another_program_has_the_keyboard_does_not_stick(self):
        game = self.start(files=harness.ARGS.files)
        subprocess.run(["xset", "r", "on"], check=True)
        subprocess.run(["xset", "r", "rate", "300", "30"], check=True)
        game.focus_window()
        game.wait_until("つぎへ to have the keyboard", lambda shot: shot.focused_button is not None)
        before = game.snapshot()
        harness.x_tool("xdotool", "keydown", "Return")
        try:
            shot = game.wait_for_change(before, "the held Return to press つぎへ")
        finally:
            # Let go while another program holds the keyboard: the release
            # goes to it, not to the game.
            with harness.KeyboardGrab():
                harness.x_tool("xdotool", "keyup", "Return")
        self.assertEqual(game.texts()[1]["Message"], STEP_1)
        # The keyboard is back: a fresh Return presses again.
        shot = game.snapshot()
        game.key("Return")
        game.wait_for_change(shot, "a fresh Return after the grab to press つぎへ")
        self.assertNotEqual(game.texts()[1]["Message"], STEP_1)

    def test_the_error_box_takes_one_fresh_return_whatever_key_opened_it(self):
        # Without pictures, the activity's press opens the box.
        game = self.start(files=None)
        self.press_to_the_first_choice(game)
        subprocess.run(["xset", "r", "on"], check=True)
        subprocess.run(["xset", "r", "rate", "300", "30"], check=True)
        com2_top = harness.expected.CONTROL["Com2"].top

        # The release of the Return that opened the box goes to the window
        # behind it: one more Return is a fresh press, and closes the box.
        self.focus_button(game.snapshot(), com2_top)
        game.key("Return")
        box, _ = self.assert_error_box(cannot_open(r".*/files/poko[123]\.png", "No such file or directory."),
                                       "after a Return")
        game.close_error_box(box, with_key=True)

        # Held down, the Return that opened the box goes on repeating into
        # it, and must not close it; let go, one Return does.
        game.wait_until("the choice back, Com2 focused",
                        lambda s: s.focused_button is not None and s.focused_button.y == com2_top)
        game.hold_key("Return", 2)
        box, _ = self.assert_error_box(cannot_open(r".*/files/poko[123]\.png", "No such file or directory."),
                                       "after a held Return")
        game.settle()
        self.assertIsNotNone(game.error_box(), "the held Return closed the box it opened")
        game.close_error_box(box, with_key=True)
        self.assertEqual([b.name for b in game.snapshot().buttons], CHOICE_CAPTIONS)

    def test_qt_options_on_the_command_line_have_no_effect(self):
        game = self.game = harness.Game(harness.ARGS.program, files=harness.ARGS.files,
                                        args=["-qwindowtitle", "Hacked", "-reverse", "-style", "windows"])
        self.addCleanup(game.stop)
        # start() finds the window by its caption, "Wenderlow".
        game.start()
        self.assertEqual(harness.find_windows("Hacked"), [])
        before = game.snapshot()
        game.click(100, 100)
        shot = game.wait_for_change(before, "the title click")
        # With -reverse the buttons would stand on the left.
        self.assertEqual([(b.name, b.x) for b in shot.buttons],
                         [(harness.expected.TEXT["next"], harness.expected.CONTROL["Com1"].left)])


if __name__ == "__main__":
    harness.main()
