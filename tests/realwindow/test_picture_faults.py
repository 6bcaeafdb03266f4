#!/usr/bin/python3
"""A game started where files/ is missing: it plays until the first picture
it needs, reports that picture in a modal error box, offers the same choice
again, and goes on once the pictures are back."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

CHOICE_CAPTIONS = ["たのしむ", "エンジョイ", "のんきにすごす"]
START_MOODS = ["たのしさ：30", "げんきど：30", "まえむき：30", "ハッピー：30"]
HEROINES = ("poko1.png", "poko2.png", "poko3.png")
DAY_BOX, MESSAGE_BOX, STATUS_BOX = (0, 0, 200, 60), (24, 280, 400, 380), (430, 240, 560, 350)


def button_centre(top):
    return 408 + 129 // 2, top + 49 // 2


def moods(texts):
    return [texts["Status%d" % i] for i in range(1, 5)]


class MissingPictures(unittest.TestCase):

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
        self.assertEqual(game.texts()[1]["Message"], "わたし、ポコ！")
        seen = ["わたし、ポコ！"]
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
                         list(zip(CHOICE_CAPTIONS, (32, 104, 176))))
        self.assertEqual(texts["Day"], "4月第1週")
        self.assertEqual(moods(texts), START_MOODS)

    def press_into_error_box(self, top):
        game = self.game
        game.click(*button_centre(top))
        box = harness.wait_for("the error box", game.error_box)
        self.assertEqual(box.title, "Project1")
        self.assertIn(box.role, ("alert", "dialog"))
        self.assertEqual(len(box.texts), 1, box)
        folder = os.path.realpath(game.folder)
        pattern = (r'Cannot open file "%s/files/poko[123]\.png"\. No such file or directory\.'
                   % re.escape(folder))
        self.assertRegex(box.texts[0], "^%s$" % pattern)
        self.assertEqual([name for name, _ in box.buttons], ["OK"])

        box_window = harness.wait_for("the error box's X window", game.error_box_window_id)
        picture = harness.screenshot_of(box_window)
        self.assertGreater(harness.red_pixels(picture), 40, "the box shows the critical icon")
        return box, box_window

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
        pictures = [harness.RgbPicture.from_file(os.path.join(harness.ARGS.files, name))
                    for name in HEROINES]
        masks = [DAY_BOX, MESSAGE_BOX, STATUS_BOX] + [
            (400, b.y - 8, 560, b.y + b.height + 8) for b in shot.buttons]

        def shows_one():
            screen = self.game.screenshot()
            return any(harness.compare_outside(screen, p, masks)[1] == 0 for p in pictures)

        harness.wait_for("the screen to show one of %s" % ", ".join(HEROINES), shows_one)


if __name__ == "__main__":
    harness.main()
