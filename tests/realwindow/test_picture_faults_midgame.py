#!/usr/bin/python3
"""A picture that goes missing or gets damaged in the middle of a game: the
press that needs it brings up the modal error box with the picture's full path
and the reason, the window behind the box ignores clicks, the press does not
advance the game, and once the good picture is back the game finishes in
exactly the clicks it had left."""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import expected  # noqa: E402
from screens import GameScreenTest, cannot_open  # noqa: E402

TOTAL_CLICKS = expected.TOTAL_CLICKS
TOP_BUTTON = expected.centre("Com1")
END_DAY = expected.click(TOTAL_CLICKS).day
# The message label's box in April and from May on, and the area it covers.
MESSAGE_BOX_APRIL = expected.box("Message")
MESSAGE_TOP_MAY = expected.moved_top("Message")
MESSAGE_BOX_MAY = MESSAGE_BOX_APRIL[:1] + (MESSAGE_TOP_MAY,) + MESSAGE_BOX_APRIL[2:]
MESSAGE_AREA = (24, 280, 400, 380)


def changes(before, after):
    """What differs between two snapshots, control by control."""
    return [(a, b) for a, b in zip(before.visible_state(), after.visible_state()) if a != b] + (
        [] if len(before.controls) == len(after.controls) else [("controls", len(before.controls),
                                                                 len(after.controls))])


class PictureFaultsMidGame(GameScreenTest):

    def setUp(self):
        self.game = harness.Game(harness.ARGS.program, harness.ARGS.files)
        self.addCleanup(self.game.stop)
        self.game.start()
        self.clicks = 0   # every click meant to move the game on, failed ones too
        self.failed = 0
        self.files = os.path.join(os.path.realpath(self.game.folder), "files")

    # -- playing

    def press(self):
        """The title click, or a click on the top button; returns the new snapshot."""
        game = self.game
        before = game.snapshot()
        game.click(*(TOP_BUTTON if self.clicks else (100, 100)))
        self.clicks += 1
        return game.wait_for_change(before, "click %d to show" % self.clicks)

    def play_until(self, clicks):
        """Plays on until the given number of clicks has been made."""
        while self.clicks < clicks:
            self.press()

    def play_to_the_end(self):
        shot = self.game.snapshot()
        while shot.buttons:
            self.assertLess(self.clicks, TOTAL_CLICKS + 20, "the game never ends")
            shot = self.press()
        return shot

    # -- the pictures

    def remove(self, name):
        os.remove(os.path.join(self.files, name))

    def damage(self, name):
        """Keeps only the first half of the picture's bytes."""
        path = os.path.join(self.files, name)
        with open(path, "rb") as handle:
            data = handle.read()
        with open(path, "wb") as handle:
            handle.write(data[:len(data) // 2])

    def put_back(self, name):
        shutil.copyfile(os.path.join(harness.ARGS.files, name), os.path.join(self.files, name))

    def assert_screen_shows(self, name, shot):
        # Only the named picture counts here, however alike another one is.
        self.assertEqual(self.wait_for_picture(name, shot)[1], [name])

    # -- a press that fails

    def settled_screen_with_pointer_on_the_button(self):
        # The same pointer place for every screenshot compared, so that a
        # button's hover look cannot differ.
        harness.x_tool("xdotool", "mousemove", "--window", str(self.game.window_id),
                       *(str(v) for v in TOP_BUTTON))
        return self.game.settled_screenshot()

    def failing_press(self, name, reason, close_with, moves_message=False):
        """Presses the top button, which needs the picture name; checks the
        error box, that the window behind it ignores clicks, and that closing
        it leaves the game as it was before the press. Story step 22 moves
        the message to its May place before it loads its picture, so there
        the failed press has already moved it (moves_message)."""
        game = self.game
        before = game.snapshot()
        before_screen = self.settled_screen_with_pointer_on_the_button()
        game.click(*TOP_BUTTON)
        self.clicks += 1
        self.failed += 1
        where = "click %d (%s %s)" % (self.clicks, name, "missing" if reason is None else "damaged")

        box, box_window = self.assert_error_box(
            cannot_open(re.escape(os.path.join(self.files, name)), reason or "No such file or directory."),
            where)
        print("%s: %s" % (where, box.texts[0]), flush=True)

        # Behind the box the window takes no click: not on the button, not
        # on the picture.
        under = game.snapshot()
        # Recorded, and the test goes on: what follows still has to hold.
        with self.subTest("the failed press leaves the window as it was", click=self.clicks):
            self.assertEqual(self.unexpected_changes(before, under, moves_message), [],
                             "%s: the failed press changed the window" % where)
        under_screen = self.settled_screen_with_pointer_on_the_button()
        bx, by, bw, bh, _ = harness.window_geometry(box_window)
        wx, wy, _, _, _ = harness.window_geometry(game.window_id)
        for x, y in (TOP_BUTTON, (100, 250)):
            self.assertFalse(bx <= wx + x < bx + bw and by <= wy + y < by + bh,
                             "%s: %d,%d lies under the box" % (where, x, y))
            game.click(x, y)
        self.assertIsNone(game.stays_unchanged(under), "%s: the window took a click" % where)
        self.assertIsNotNone(game.error_box(), "%s: the error box is still up" % where)
        self.assertEqual(self.settled_screen_with_pointer_on_the_button().pixels,
                         under_screen.pixels, "%s: the click changed the screen" % where)

        game.close_error_box(box, with_key=close_with == "Return")

        # The failed press did not move the game on.
        after = game.snapshot()
        after_screen = self.settled_screen_with_pointer_on_the_button()
        with self.subTest("after OK the window is as before the press", click=self.clicks):
            self.assertEqual(self.unexpected_changes(before, after, moves_message), [],
                             "%s: the game moved on" % where)
            masks = [MESSAGE_AREA] if moves_message else []
            compared, differing, _, first = harness.compare_outside(after_screen, before_screen,
                                                                    masks)
            self.assertEqual(differing, 0, "%s: %d of %d pixels changed, first %r"
                             % (where, differing, compared, first))

    @staticmethod
    def unexpected_changes(before, after, moves_message):
        """What changed, less the message's move from top 288 to 312 where
        that move is expected."""
        found = changes(before, after)
        if not moves_message:
            return found
        moved = [(a, b) for a, b in found
                 if a[0] == b[0] == "label" and a[1] == b[1] and a[3] == b[3]
                 and tuple(a[2]) == MESSAGE_BOX_APRIL and tuple(b[2]) == MESSAGE_BOX_MAY]
        if len(moved) != 1:
            return found + [("the message did not move to top %d" % MESSAGE_TOP_MAY, None)]
        return [change for change in found if change not in moved]

    # -- the whole game

    def assert_finished(self, shot):
        self.assertEqual(self.clicks, TOTAL_CLICKS + self.failed,
                         "clicks to the end, %d of them failed" % self.failed)
        print("finished in %d clicks, %d of them failed" % (self.clicks, self.failed), flush=True)
        self.assertEqual(shot.buttons, [])
        _, texts = self.game.texts()
        self.assertEqual(texts["Message"], "")
        self.assertEqual(texts["Day"], END_DAY)
        self.assertIsNone(self.game.error_box())
        self.assert_screen_shows("end.png", shot)

    def test_picture_missing_at_story_step_22_is_reported_until_it_is_back(self):
        self.play_until(30)
        self.remove("poko4.png")
        self.failing_press("poko4.png", None, close_with="Return", moves_message=True)
        # Still missing: the same press fails again; the message has moved already.
        self.failing_press("poko4.png", None, close_with="OK")
        self.put_back("poko4.png")
        shot = self.press()
        self.assertIsNone(self.game.error_box())
        self.assertEqual(self.game.texts()[1]["MessageTop"], MESSAGE_TOP_MAY, "the story step after 21")
        self.assert_screen_shows("poko4.png", shot)
        self.assert_finished(self.play_to_the_end())

    def test_picture_missing_at_click_82_is_reported_then_the_game_finishes(self):
        self.play_until(81)
        self.remove("angel.png")
        self.failing_press("angel.png", None, close_with="OK")
        self.put_back("angel.png")
        shot = self.press()
        self.assertIsNone(self.game.error_box())
        self.assert_screen_shows("angel.png", shot)
        self.assert_finished(self.play_to_the_end())

    def test_truncated_picture_at_click_82_is_reported_then_the_game_finishes(self):
        self.play_until(81)
        self.damage("angel.png")
        # Half the file ends inside its picture data.
        self.failing_press("angel.png", "The file is damaged: its IDAT chunk runs past the end "
                                        "of the file.", close_with="Return")
        self.put_back("angel.png")
        shot = self.press()
        self.assertIsNone(self.game.error_box())
        self.assert_screen_shows("angel.png", shot)
        self.assert_finished(self.play_to_the_end())


if __name__ == "__main__":
    harness.main()
