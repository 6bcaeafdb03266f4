#!/usr/bin/python3
"""A whole game in the real window under Valgrind's memcheck: the title
clicked, the buttons pressed by turns with the mouse and with the keyboard,
one picture that fails to load, its error box, and the press retried once the
picture is back; then the window closed as its close box does. It passes only
when memcheck found no fault in any part of the process (see memcheck.py).

    /usr/bin/python3 tests/memcheck/test_real_window.py \\
        --program build/Project1 --files files
"""

import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "realwindow"))
sys.path.insert(0, HERE)
import harness  # noqa: E402
import memcheck  # noqa: E402
from harness import expected  # noqa: E402
from screens import BUTTON_TOPS, CHOICE_CAPTIONS, GameScreenTest, button_centre, cannot_open  # noqa: E402

# Under memcheck the program runs tens of times slower than it does alone.
# These are bounds for a failure, not a pace: every step waits for the
# window to show what it did.
BOUND = 300


def moods(texts):
    return [int(texts["Status%d" % n].split("：")[1]) for n in range(1, 5)]


class WholeGameUnderMemcheck(GameScreenTest):

    def setUp(self):
        self.reports = tempfile.mkdtemp(prefix="wenderlow-memcheck-")
        self.addCleanup(shutil.rmtree, self.reports, ignore_errors=True)
        self.xml = os.path.join(self.reports, "memcheck.xml")
        valgrind = memcheck.command(harness.ARGS.program, self.xml)
        self.game = harness.Game(shutil.which(valgrind[0]), harness.ARGS.files, args=valgrind[1:])
        self.addCleanup(self.game.stop)
        self.game.start(timeout=BOUND)

    def test_whole_game_with_a_failed_load_has_no_memory_fault(self):
        game = self.game
        presses = 0
        failed_once = False
        shot = game.snapshot()
        for n in range(1, expected.TOTAL_CLICKS + 1):
            kind = expected.click(n).kind
            if kind == "activity" and not failed_once:
                # The heroine pictures are gone for this press: it fails, the
                # box says so, and the same press works once they are back.
                shot = self.press_into_error_box(shot, presses)
                failed_once = True
            before_texts = game.texts()[1]
            shot = self.press(n, shot, presses)
            presses += n > 1
            texts = game.texts()[1]
            if kind == "activity":
                self.assertGreater(sum(moods(texts)), sum(moods(before_texts)), "click %d" % n)
            if kind == "choice":
                self.assertEqual([b.name for b in shot.buttons], CHOICE_CAPTIONS, "click %d" % n)
        self.assertTrue(failed_once)

        # The end: nothing left to press, the closing picture on screen.
        self.assertEqual(shot.buttons, [])
        self.assert_screen_shows("end.png", shot)

        harness.ask_to_close(game.window_id)
        try:
            status = game.process.wait(BOUND)
        except Exception:
            self.fail("the program was still running %d s after it was asked to close" % BOUND)
        self.assertEqual(status, 0, "exit status after closing; output:\n%s" % game.log())

        failures, theirs, used = memcheck.verdict(self.xml)
        print(memcheck.describe(failures, theirs, used), flush=True)
        self.assertEqual(failures, [], "memcheck found faults (see above)")

    # -- the presses

    def press(self, n, shot, presses, what=None):
        """Plays click n: the title with the mouse, then the buttons by
        turns with the mouse and from the keyboard, taking turns between the
        buttons wherever there is a choice. Returns the changed snapshot."""
        game = self.game
        what = what or "click %d (%s)" % (n, expected.click(n).kind)
        top = BUTTON_TOPS[presses % 3] if len(shot.buttons) == 3 else BUTTON_TOPS[0]
        if n == 1:
            game.click(100, 100)
        elif presses % 2:
            self.focus_button(shot, top, timeout=BOUND)
            game.key("Return" if presses % 4 == 1 else "space")
        else:
            game.click(*button_centre(top))
        changed = game.wait_for_change(shot, what + " to show", timeout=BOUND)
        print("%s shown" % what, flush=True)
        return changed

    def press_into_error_box(self, shot, presses):
        game = self.game
        files = os.path.join(game.folder, "files")
        os.rename(files, files + "-away")
        top = BUTTON_TOPS[presses % 3]
        game.click(*button_centre(top))
        box = harness.wait_for("the error box", game.error_box, timeout=BOUND)
        folder = os.path.realpath(game.folder)
        self.assertRegex(box.texts[0], "^%s$" % cannot_open(r"%s/files/poko[123]\.png" % re.escape(folder),
                                                            "No such file or directory."))
        (x, y, width, height), = [place for name, place in box.buttons if name == "OK"]
        game.click_screen(x + width // 2, y + height // 2)
        harness.wait_for("the error box to close", lambda: game.error_box() is None, timeout=BOUND)
        # With no window manager to hand the keyboard back, the test does.
        game.focus_window()
        harness.wait_for("the window to be active again", game._window_is_active, timeout=BOUND)
        os.rename(files + "-away", files)
        # The box changed nothing: the same choice is offered (the focus
        # stays on the button pressed).
        now = game.snapshot()
        self.assertEqual(now.visible_state(), shot.visible_state())
        return now


if __name__ == "__main__":
    harness.main()
