#!/usr/bin/python3
"""Hostile input in the real window, fourth round: a picture whose
description holds control characters, NUL, bidirectional controls and the
byte-order mark, read back through AT-SPI as a screen reader reads it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import pictures  # noqa: E402
from screens import HEROINES, GameScreenTest, button_centre  # noqa: E402

# Each case: the chunk that carries the description, and what a screen
# reader is given of it.
DESCRIPTIONS = (
    ("iTXt: override, open isolate, line breaks, BEL, ESC, NUL, byte-order mark",
     pictures.description_chunk("\u202eJ\U0001F600\u2066K\nL\r\nM\u2028N\x07\x1b\0O\ufeff"),
     "J\U0001F600K L M NO"),
    ("tEXt: C1 controls", pictures.latin1_description_chunk("a\x85b\x9bc"), "a bc"),
)


def controls_in(text):
    """The characters of text that no screen reader should be given."""
    return [c for c in text if ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f or c in "\u061c\u200e\u200f\ufeff"
            or 0x202a <= ord(c) <= 0x202e or 0x2066 <= ord(c) <= 0x2069 or c in "\u2028\u2029"]


class DescriptionsForScreenReaders(GameScreenTest):

    def start(self):
        game = self.game = harness.Game(harness.ARGS.program, harness.ARGS.files)
        self.addCleanup(game.stop)
        game.start()
        return game

    def accessible(self, game, role):
        """The first object of the role in the game's window, depth first."""
        stack = [game._window()]
        while stack:
            node = stack.pop()
            for index in range(node.childCount):
                child = node.getChildAtIndex(index)
                if child is None:
                    continue
                if child.getRoleName() == role:
                    return child
                stack.append(child)
        return None

    def announcement(self, game):
        notification = self.accessible(game, "notification")
        return notification.name if notification is not None else None

    def test_a_description_reaches_the_screen_reader_without_controls(self):
        for name, described, heard in DESCRIPTIONS:
            with self.subTest(case=name):
                game = self.start()
                for heroine in HEROINES:
                    data = pictures.with_chunk(os.path.join(harness.ARGS.files, heroine), described)
                    with open(os.path.join(game.folder, "files", heroine), "wb") as f:
                        f.write(data)
                choice = self.to_the_first_choice(game)
                before = self.announcement(game)
                game.click(*button_centre(104))
                game.wait_until("the activity", lambda shot: [b.name for b in shot.buttons] == ["つぎへ"])
                self.assertNotEqual(game.snapshot().visible_state(), choice.visible_state())

                pyatspi = harness.atspi()
                picture = self.accessible(game, "filler")
                self.assertIsNotNone(picture, "no picture in the tree")
                box = picture.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
                self.assertEqual((box.x, box.y), (0, 0), "the first filler is not the picture")
                self.assertEqual(picture.description, heard)
                self.assertEqual(controls_in(picture.name), [])
                # The press's notification: the description first, then the
                # reaction and the moods.
                def news():
                    now = self.announcement(game)
                    return now if now != before else None
                spoken = harness.wait_for("the press's notification", news)
                print("%s: the notification reads %r" % (name, spoken), flush=True)
                self.assertTrue(spoken.startswith(heard + "。"), spoken)
                self.assertEqual(controls_in(spoken), [])
                self.assertIn("たのしさ", spoken)
                game.stop()


if __name__ == "__main__":
    harness.main()
