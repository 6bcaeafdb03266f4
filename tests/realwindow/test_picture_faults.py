#!/usr/bin/python3
"""A game started where files/ is missing: it plays until the first picture
it needs, reports that picture in a modal error box, offers the same choice
again, and goes on once the pictures are back."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from screens import (BUTTON_TOPS, CHOICE_CAPTIONS, HEROINES, GameScreenTest, button_centre,  # noqa: E402
                     cannot_open)

START_MOODS = [harness.expected.CONTROL["Status%d" % n].caption for n in range(1, 5)]

def moods(texts):
    return [texts["Status%d" % i] for i in range(1, 5)]


class MissingPictures(GameScreenTest):

    def setUp(self):
        # No files/ folder at all in the working folder.
        self.game = harness.Game(harness.ARGS.program, files=None)
        self.addCleanup(self.game.stop)
        self.game.start()

    def press(self, top, what):
        before = self.game.snapshot()
        self.game.click(*button_centre(top))
        return self.game.wait_for_change(before, what)

    def reach_the_first_choice(self):
        game = self.game
        before = game.snapshot()
        game.click(100, 100)
        shot = game.wait_for_change(before, "the title click")
        self.assertEqual(game.texts()[1]["Message"], harness.expected.CONTROL["Message"].caption)
        seen = [harness.expected.CONTROL["Message"].caption]
        # Story steps 1 to 4 show their lines: nothing there needs a picture.
        for step in range(1, 5):
            shot = self.press(32, "story step %d" % step)
            message = game.texts()[1]["Message"]
            self.assertTrue(message)
            self.assertNotIn(message, seen)
            seen.append(message)
            self.assertEqual([b.name for b in shot.buttons], ["つぎへ"])
        self.assertIsNone(game.error_box())
        shot = self.press(32, "the choice to open")
        self.assert_choice_offered(shot)
        return shot

    def assert_choice_offered(self, shot):
        _, texts = self.game.texts()
        self.assertEqual(texts["Message"], "どうしようかな？")
        self.assertEqual([(b.name, b.y) for b in shot.buttons],
                         list(zip(CHOICE_CAPTIONS, BUTTON_TOPS)))
        self.assertEqual(texts["Day"], "4月第1週")
        self.assertEqual(moods(texts), START_MOODS)

    def press_into_error_box(self, top):
        self.game.click(*button_centre(top))
        folder = os.path.realpath(self.game.folder)
        return self.assert_error_box(cannot_open(r"%s/files/poko[123]\.png" % re.escape(folder),
                                                 "No such file or directory."))

    def assert_main_window_ignores_clicks(self, box_window):
        game = self.game
        bx, by, bw, bh, _ = harness.window_geometry(box_window)
        before = game.snapshot()
        # つぎへ lies outside the box, in plain view: a click there must not
        # reach the game while the box is up.
        x, y = button_centre(32)
        self.assertFalse(bx <= x < bx + bw and by <= y < by + bh)
        game.click(x, y)
        game.click(100, 250)
        self.assertIsNone(game.stays_unchanged(before), "the main window took a click")
        self.assertIsNotNone(game.error_box(), "the error box is still up")

    def test_missing_pictures_are_reported_then_the_game_goes_on(self):
        game = self.game
        self.reach_the_first_choice()

        box, box_window = self.press_into_error_box(104)
        self.assert_main_window_ignores_clicks(box_window)
        self.game.close_error_box(box, with_key=True)
        self.assert_choice_offered(game.snapshot())

        # Still missing: the next press reports again, and OK clicked closes it.
        box, box_window = self.press_into_error_box(176)
        self.game.close_error_box(box, with_key=False)
        shot = game.snapshot()
        self.assert_choice_offered(shot)

        game.put_files_back(harness.ARGS.files)
        shot = self.press(104, "the activity once the pictures are back")
        self.assertIsNone(game.error_box())
        _, texts = game.texts()
        self.assertEqual([b.name for b in shot.buttons], ["つぎへ"])
        self.assertNotEqual(texts["Message"], "どうしようかな？")
        raised = [int(t.split("：")[1]) for t in moods(texts)]
        self.assertTrue(all(v >= 30 for v in raised) and sum(raised) > 120, raised)
        self.assert_screen_shows_a_heroine(shot)

        shot = self.press(32, "the next week")
        _, texts = game.texts()
        self.assertEqual(texts["Message"], "～翌週～")
        self.assertEqual(texts["Day"], "4月第2週")

    def assert_screen_shows_a_heroine(self, shot):
        self.assert_screen_shows(HEROINES, shot)

if __name__ == "__main__":
    harness.main()
