#!/usr/bin/python3
"""Two whole games in a real window, 92 clicks each: one played with the
keyboard after the title click, one with the mouse only.  Every click is read
back from the accessibility tree, and the pictures from the screen."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import expected  # noqa: E402
from screens import BUTTON_TOPS, CHOICE_CAPTIONS, HEROINES, GameScreenTest, masks  # noqa: E402

TOTAL_CLICKS = expected.TOTAL_CLICKS
OSHIMAI_CAPTIONS = expected.OSHIMAI_CAPTIONS
COM1 = expected.CONTROL["Com1"]

# The week label, from the click that changes it on.
DAY_CHANGES = expected.day_changes()
# Pictures a story step loads, by the click that plays it.
STORY_PICTURES = expected.story_pictures()
# The message's place, and where it stands from the collapse on.
MESSAGE_TOP = expected.corner("Message")[1]
MESSAGE_TOP_LATER = expected.moved_top("Message")
COLLAPSE = expected.clicks_of("collapse")[0]

# The pictures are 8-bit palette PNGs shown on a 24-bit screen.  Each palette
# entry holds 8 bits a channel, so it reaches the screen without loss; on Xvfb
# at 24 bits every compared pixel of every picture came out exactly equal, so
# no tolerance is allowed.
TOLERANCE = 0


def kind_of_click(n):
    """What click n of a game does."""
    return expected.click(n).kind


def day_at(n):
    return DAY_CHANGES[max(c for c in DAY_CHANGES if c <= n)]


def moods(texts):
    values = []
    for number, prefix in enumerate(expected.MOOD_PREFIXES, 1):
        key = "Status%d" % number
        text = texts[key]
        assert text is not None and text.startswith(prefix), (key, text)
        values.append(int(text[len(prefix):]))
    return values


class PlayThrough(GameScreenTest):

    def setUp(self):
        self.game = harness.Game(harness.ARGS.program, harness.ARGS.files)
        self.addCleanup(self.game.stop)
        self.game.start()

    def test_plays_through_by_keyboard(self):
        self.play(by_keyboard=True)

    def test_plays_through_by_mouse(self):
        self.play(by_keyboard=False)

    # -- one game

    def play(self, by_keyboard, by_action=False):
        """A whole game by the keyboard, by the mouse, or (by_action) by the
        press actions a screen reader does."""
        game = self.game
        how = "press-action" if by_action else "keyboard" if by_keyboard else "mouse"
        keys = ["Return", "space", "KP_Enter", "space"]
        shot, texts = game.texts()
        screen = game.screenshot()
        day_changes, picture_changes = {}, {}
        presses = 0
        for n in range(1, TOTAL_CLICKS + 1):
            kind = kind_of_click(n)
            before_shot, before_texts, before_screen = shot, texts, screen
            if n == 1:
                if by_action:
                    self.assertTrue(game.press_action("filler", expected.TEXT["titleName"]))
                else:
                    game.click(100, 100)
            else:
                # Take turns between the buttons wherever there is a choice.
                top = BUTTON_TOPS[presses % 3] if len(shot.buttons) == 3 else BUTTON_TOPS[0]
                if by_action:
                    self.assertTrue(game.press_action("push button", shot.button_at(top).name))
                elif by_keyboard:
                    self.focus_button(shot, top)
                    game.key(keys[presses % len(keys)])
                else:
                    game.click(COM1.left + COM1.width // 2, top + COM1.height // 2)
                presses += 1
            shot = game.wait_for_change(before_shot, "click %d (%s) to show" % (n, kind))
            shot, texts = game.texts()
            where = "%s play, click %d (%s)" % (how, n, kind)

            self.check_click(n, kind, shot, texts, before_texts, where)
            if by_keyboard and n > 1 and shot.buttons:
                # A pressed button that hides hands the keyboard on by itself.
                self.assertIsNotNone(shot.focused_button, "%s: no button has the keyboard" % where)

            if texts["Day"] != before_texts["Day"]:
                day_changes[n] = texts["Day"]
                print("%s play: click %d: Day -> %s" % (how, n, texts["Day"]), flush=True)
            self.assertEqual(texts["Day"], day_at(n), where)

            screen, picture = self.check_picture(n, kind, shot, before_screen, where)
            if picture:
                picture_changes[n] = picture
                print("%s play: click %d: picture -> %s" % (how, n, picture), flush=True)
                if n == COLLAPSE and harness.ARGS.shots:
                    screen.save_png(os.path.join(harness.ARGS.shots,
                                                 "%s-click-%d-%s" % (how, n, picture)))

        self.assertEqual(day_changes, {n: t for n, t in DAY_CHANGES.items() if n > 1})
        for n, name in STORY_PICTURES.items():
            self.assertEqual(picture_changes.get(n), name, "picture at click %d" % n)

        # The game is over: nothing is left to press, and a click where the
        # first button was changes nothing.
        self.assertEqual(shot.buttons, [])
        self.assert_a_click_after_the_end_does_nothing(shot)

    def assert_a_click_after_the_end_does_nothing(self, shot):
        game = self.game
        game.click(*expected.centre("Com1"))
        self.assertIsNone(game.stays_unchanged(shot), "a click after the end did something")
        self.assertEqual(self.wait_for_picture("end.png", shot)[1], ["end.png"])

    # -- what each click must show

    def check_click(self, n, kind, shot, texts, before, where):
        captions = [b.name for b in shot.buttons]
        tops = [b.y for b in shot.buttons]
        message = texts["Message"]
        self.assertIsNotNone(message, "%s: no message label at its place" % where)
        self.assertEqual(texts["MessageTop"], MESSAGE_TOP_LATER if n >= COLLAPSE else MESSAGE_TOP, where)
        self.assertTrue(all(b.box[0] == COM1.left and b.box[2:] == (COM1.width, COM1.height)
                            for b in shot.buttons), "%s: %r" % (where, shot.buttons))

        if kind == "title":
            self.assertEqual(message, expected.CONTROL["Message"].caption, where)
            self.assertEqual((captions, tops), ([COM1.caption], [COM1.top]), where)
        elif kind == "end":
            self.assertEqual(captions, [], where)
            self.assertEqual(message, "", where)
        elif kind == "choice":
            self.assertEqual(message, expected.TEXT["choiceMessage"], where)
            self.assertEqual((captions, tops), (CHOICE_CAPTIONS, list(BUTTON_TOPS)), where)
        elif kind == "oshimai":
            self.assertEqual(message, expected.TEXT["oshimaiMessage"], where)
            self.assertEqual((captions, tops), (OSHIMAI_CAPTIONS, list(BUTTON_TOPS)), where)
        else:
            self.assertEqual((captions, tops), ([expected.TEXT["next"]], [COM1.top]), where)
            self.assertTrue(message, "%s: the message is empty" % where)
            self.assertNotEqual(message, before["Message"], where)
        if kind == "nextWeek":
            self.assertEqual(message, expected.TEXT["nextWeek"], where)
        if kind in ("story", "collapse"):
            # Line breaks as the platform gives them: LF, or CR LF.
            self.assertEqual(message.replace("\r\n", "\n"),
                             expected.STORY[expected.click(n).step].replace("\r\n", "\n"), where)

        now, then = moods(texts), moods(before)
        if kind == "activity":
            self.assertTrue(all(a >= b for a, b in zip(now, then)) and sum(now) > sum(then),
                            "%s: the mood values should rise: %s -> %s" % (where, then, now))
        elif kind == "despair":
            self.assertTrue(all(a <= b for a, b in zip(now, then)) and sum(now) < sum(then),
                            "%s: the mood values should fall: %s -> %s" % (where, then, now))
        elif kind != "collapse":  # checked below
            self.assertEqual(now, then, "%s: the mood values changed" % where)
        if n < expected.clicks_of("activity")[0]:
            self.assertEqual(now, [30, 30, 30, 30], where)
        if COLLAPSE <= n <= expected.clicks_of("despair")[0] - 1:
            self.assertEqual(now, [1, 1, 1, 1], where)

    def check_picture(self, n, kind, shot, before_screen, where):
        """Checks the picture a click shows; returns (screen, picture loaded)."""
        if n in STORY_PICTURES:
            name = STORY_PICTURES[n]
            screen, matching, differing = self.wait_for_picture(name, shot, TOLERANCE)
            self.assertEqual(matching, [name], "%s: the screen is not %s: %s"
                             % (where, name, differing))
            return screen, name
        if kind == "activity":
            # One of the three heroine pictures, drawn at random (the ones
            # that look alike cannot be told apart).
            screen, matching, differing = self.wait_for_picture(HEROINES, shot, TOLERANCE)
            self.assertTrue(matching, "%s: the screen shows none of %s: %s"
                            % (where, ", ".join(HEROINES), differing))
            return screen, "|".join(matching)
        screen = self.game.settled_screenshot()
        if kind == "title":
            return screen, None
        # Every other click leaves the picture as it was.
        compared, differing, largest, first = harness.compare_outside(
            screen, before_screen, masks(shot, all_buttons=True), 0)
        self.assertEqual(differing, 0, "%s: the picture changed (%d of %d pixels, first %r)"
                         % (where, differing, compared, first))
        return screen, None


if __name__ == "__main__":
    harness.main()
