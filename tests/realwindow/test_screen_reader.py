#!/usr/bin/python3
"""A whole game played by keyboard as a blind player plays it, under the
desktop's own screen reader, Orca: after every press Orca must have said what
a sighted player sees change.  Then a game started without its pictures: Orca
reads the error box, and the failed press says nothing more."""

import os
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import expected  # noqa: E402

# The title click is press 0.
TOTAL_PRESSES = expected.TOTAL_CLICKS - 1
TITLE_NAME = expected.TEXT["titleName"]
TITLE_HINT = expected.TEXT["titleHint"]
CHOICE_QUESTION = expected.TEXT["choiceMessage"]
CHOICE_CAPTIONS = expected.CHOICE_CAPTIONS
OSHIMAI_QUESTION = expected.TEXT["oshimaiMessage"]
OSHIMAI_CAPTIONS = expected.OSHIMAI_CAPTIONS
NEXT_WEEK = expected.TEXT["nextWeek"]
NOTHING_NEW = expected.TEXT["nothingNew"]
MOOD_PREFIXES = expected.MOOD_PREFIXES
# The week label, from the press that changes it on.
WEEK_CHANGES = {click - 1: day for click, day in expected.day_changes().items() if click > 1}
# Pictures a story step loads, by the press that plays it.
STORY_PICTURES = {click - 1: name for click, name in expected.story_pictures().items()}
HEROINES = expected.HEROINES
CHOICES = tuple(click - 1 for click in expected.clicks_of("choice"))
NEXT_WEEKS = tuple(click - 1 for click in expected.clicks_of("nextWeek"))
COLLAPSE = expected.clicks_of("collapse")[0] - 1
BUTTON_TOPS = expected.BUTTON_TOPS


def png_description(path):
    """The "Description" text a PNG file carries, which the game gives
    screen readers as the picture's description."""
    with open(path, "rb") as handle:
        data = handle.read()
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"tEXt":
            key, _, text = body.partition(b"\0")
            if key == b"Description":
                return text.decode("latin-1")
        elif kind == b"iTXt":
            key, _, rest = body.partition(b"\0")
            if key != b"Description":
                continue
            compressed = rest[0] == 1
            _, _, rest = rest[2:].partition(b"\0")     # language
            _, _, text = rest.partition(b"\0")         # translated keyword
            return (zlib.decompress(text) if compressed else text).decode("utf-8")
    return None


def notifications(said):
    """What Orca read out as notifications, without its word "notification"."""
    return [text[len("notification "):] for text in said if text.startswith("notification ")]


def mood_words(texts):
    """The four mood labels as Orca must read them: "たのしさ 75"."""
    words = []
    for index, prefix in enumerate(MOOD_PREFIXES):
        text = texts["Status%d" % (index + 1)]
        assert text is not None and text.startswith(prefix), (index, text)
        words.append("%s %s" % (prefix[:-1], text[len(prefix):]))
    return words


class ScreenReader(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.reader = harness.ScreenReader().start()
        cls.descriptions = {name: png_description(os.path.join(harness.ARGS.files, name))
                            for name in set(STORY_PICTURES.values()) | set(HEROINES)}
        for name, description in cls.descriptions.items():
            assert description, "%s carries no description" % name

    @classmethod
    def tearDownClass(cls):
        cls.reader.stop()

    def start_game(self, files):
        game = harness.Game(harness.ARGS.program, files)
        self.addCleanup(game.stop)
        mark = self.reader.mark()
        game.start()
        # The window is a frame read by its caption, and the title holds the
        # focus, telling what it is and how to start.
        said = self.reader.wait_to_say("Orca to read the title and how to start",
                                       lambda text: TITLE_HINT in text, mark)
        print("title: Orca said %r" % said, flush=True)
        spoken = " ".join(said)
        self.assertIn("Wenderlow frame", spoken)
        self.assertTrue(harness.in_order(spoken, [TITLE_NAME, TITLE_HINT]), said)
        return game

    def start_by(self, game, key):
        """Starts the game from the title, which has the focus, by key:
        Return as a keyboard player does, or Orca's left click on the object
        with the focus (keypad slash), which Orca makes with the mouse."""
        before_shot, before = game.texts()
        mark = self.reader.mark()
        game.key(key)
        game.wait_for_change(before_shot, "the title's %s" % key)
        said = self.reader.wait_to_say("the title's %s to be read out" % key,
                                       lambda text: text.startswith("notification "), mark)
        _, texts = game.texts()
        return said, before, texts

    def focus(self, game, top):
        """Tabs until the button at top has the keyboard."""
        for _ in range(6):
            shot = game.snapshot()
            focused = shot.focused_button
            if focused is not None and focused.y == top:
                return
            game.key("Tab")
            game.wait_until("Tab to move the focus",
                            lambda s: s.focused_button is not None
                            and (focused is None or s.focused_button.y != focused.y))
        self.fail("Tab never reached the button at top %d" % top)

    def press(self, game, top, key, what):
        """Presses the button at top by key; returns what Orca said after it
        and the texts on screen before and after."""
        self.focus(game, top)
        before_shot, before = game.texts()
        mark = self.reader.mark()
        game.key(key)
        said = self.reader.wait_to_say("%s to be read out" % what,
                                       lambda text: text.startswith("notification "), mark)
        _, texts = game.texts()
        return said, before, texts

    def picture_description(self, game):
        """The description of the picture beneath the labels, as the
        accessibility tree gives it."""
        pyatspi = harness.atspi()
        window = game._window()
        for index in range(window.childCount):
            child = window.getChildAtIndex(index)
            if child is None or child.getRoleName() != "filler":
                continue
            box = child.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            if (box.x, box.y, box.width) == expected.box("Image1")[:3]:
                return child.description
        raise harness.HarnessError("no picture control at %r" % (expected.box("Image1"),))

    # -- the whole game

    def test_orca_reads_every_press_of_a_game_played_by_keyboard(self):
        game = self.start_game(harness.ARGS.files)
        said, before, texts = self.start_by(game, "Return")
        heard = notifications(said)
        print("Return at the title: Orca said %r" % said, flush=True)
        self.assertEqual(len(heard), 1, said)
        self.assertTrue(harness.in_order(heard[0], [self.picture_description(game), expected.CONTROL["Day"].caption,
                                             expected.CONTROL["Message"].caption] + mood_words(texts)), heard)

        keys = ["Return", "space"]
        picture = self.picture_description(game)
        heard_by_press = {}
        for n in range(1, TOTAL_PRESSES + 1):
            shot = game.snapshot()
            tops = [b.y for b in shot.buttons]
            top = tops[n % len(tops)]
            said, before, texts = self.press(game, top, keys[n % 2], "press %d" % n)
            where = "press %d" % n
            heard = notifications(said)
            self.assertEqual(len(heard), 1, "%s: one notification, not %r" % (where, said))
            heard = heard[0]
            heard_by_press[n] = said

            wanted = []
            now_picture = self.picture_description(game)
            if n in STORY_PICTURES:
                self.assertEqual(now_picture, self.descriptions[STORY_PICTURES[n]], where)
            if now_picture != picture:
                wanted.append(now_picture)
            else:
                for description in self.descriptions.values():
                    self.assertNotIn(description, heard, "%s: the picture did not change" % where)
            picture = now_picture

            if n in WEEK_CHANGES:
                self.assertEqual(texts["Day"], WEEK_CHANGES[n], where)
                wanted.append(WEEK_CHANGES[n])
            else:
                self.assertEqual(texts["Day"], before["Day"], where)

            message = texts["Message"]
            if message != before["Message"]:
                # Each text line of the message, in order.
                wanted.extend(line for line in message.split("\n") if line)

            if mood_words(texts) != mood_words(before):
                wanted.extend(mood_words(texts))

            captions = [b.name for b in game.snapshot().buttons]
            if message == CHOICE_QUESTION:
                self.assertEqual(captions, CHOICE_CAPTIONS, where)
                wanted.extend(CHOICE_CAPTIONS)
            elif message == OSHIMAI_QUESTION:
                self.assertEqual(captions, OSHIMAI_CAPTIONS, where)
                wanted.extend(OSHIMAI_CAPTIONS)
            if n in CHOICES:
                self.assertEqual(message, CHOICE_QUESTION, where)
            if n in NEXT_WEEKS:
                self.assertEqual(message, NEXT_WEEK, where)

            self.assertTrue(wanted, "%s changed nothing on screen" % where)
            self.assertTrue(harness.in_order(heard, wanted),
                            "%s: Orca said %r, which lacks or misorders %r" % (where, heard, wanted))
            self.assertNotEqual(heard, NOTHING_NEW, where)

        for n in list(range(1, 7)) + [COLLAPSE, TOTAL_PRESSES]:
            print("press %d: Orca said %r" % (n, heard_by_press[n]), flush=True)
        # Nothing is left to press.
        self.assertEqual(game.snapshot().buttons, [])

    # -- the error box

    def test_orca_reads_the_error_box_and_the_failed_press_says_nothing_more(self):
        game = self.start_game(None)
        self.start_by(game, "KP_Divide")
        # On to the first activity choice, then the second activity.
        for n in range(1, CHOICES[0] + 1):
            self.press(game, BUTTON_TOPS[0], "Return", "press %d" % n)
        self.focus(game, BUTTON_TOPS[1])
        mark = self.reader.mark()
        game.key("Return")
        box = harness.wait_for("the error box", game.error_box)
        folder = os.path.realpath(game.folder)
        said = self.reader.wait_to_say("Orca to read the error box",
                                       lambda text: "OK push button" in text, mark)
        print("error box: Orca said %r" % said, flush=True)
        spoken = " ".join(said)
        self.assertIn("Project1", spoken)
        self.assertIn("alert", spoken)
        self.assertIn('Cannot open file "%s/files/poko' % folder, spoken)
        self.assertIn("No such file or directory", spoken)
        closing = self.reader.mark()
        game.close_error_box(box, with_key=True)
        # Back at the choice: Orca reads the focused button again (after the
        # key that closed the box: it read that button once already, before
        # the press), and no notification came from the failed press.
        self.reader.wait_to_say("Orca to read the focus back",
                                lambda text: "push button" in text and "OK" not in text, closing)
        # Orca speaks in the order the game tells it things: once it has read
        # the focus a later Tab moves, it has said anything the failed press
        # could have sent before.
        focused = game.wait_until("the choice to have the keyboard again",
                                  lambda s: s.focused_button is not None).focused_button
        after_tab = self.reader.mark()
        game.key("Tab")
        moved = game.wait_until("Tab to move the focus",
                                lambda s: s.focused_button is not None and s.focused_button.y != focused.y)
        self.reader.wait_to_say("Orca to read the focus Tab moved",
                                lambda text: moved.focused_button.name in text and "push button" in text,
                                after_tab)
        self.assertEqual(notifications(self.reader.said(mark)), [])


if __name__ == "__main__":
    harness.main()
