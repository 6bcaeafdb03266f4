"""What the real-window tests know about the game's screen: where texts and
buttons may cover the picture, whether the screen shows a given picture, and
what the error box must look like.  Test cases derive from GameScreenTest."""

import functools
import os
import re
import unittest

import harness
from harness import expected

BUTTON_TOPS = expected.BUTTON_TOPS
CHOICE_CAPTIONS = expected.CHOICE_CAPTIONS
HEROINES = expected.HEROINES

# Where text and buttons may cover the picture, as (x0, y0, x1, y1).
DAY_BOX = (0, 0, 200, 60)
MESSAGE_BOX = (24, 280, 400, 380)   # holds the message at top 288 and at 312
STATUS_BOX = (430, 240, 560, 350)
TEXT_BOXES = [DAY_BOX, MESSAGE_BOX, STATUS_BOX]
ALL_BUTTONS_BOX = (400, 24, 560, 240)

# The error box of a program run as build/Project1.
BOX_TITLE = "Project1"


def button_centre(top):
    """Client coordinates of the middle of the button at top."""
    button = next(b for b in expected.BUTTONS if b.top == top)
    return button.left + button.width // 2, button.top + button.height // 2


def masks(shot, all_buttons=False):
    """The boxes that text and buttons may cover in the snapshot's screen:
    the three text areas, every label with a 2-pixel margin, and the shown
    buttons (or wherever any button may stand)."""
    boxes = list(TEXT_BOXES)
    for control in shot.labels:
        boxes.append((control.x - 2, control.y - 2, control.x + control.width + 2,
                      control.y + control.height + 2))
    if all_buttons:
        boxes.append(ALL_BUTTONS_BOX)
    else:
        for button in shot.buttons:
            boxes.append((400, button.y - 8, 560, button.y + button.height + 8))
    return boxes


@functools.lru_cache(maxsize=None)
def picture(name):
    """A picture of the game's files/ folder, read once."""
    return harness.RgbPicture.from_file(os.path.join(harness.ARGS.files, name))


class GameScreenTest(unittest.TestCase):
    """A test case of a running game, in self.game."""

    game = None

    def wait_for_picture(self, names, shot, tolerance=0, timeout=15):
        """Waits for the screen to show one of the pictures around the text
        and the buttons; returns (screen, the names it matches, what differed
        from the first of them when none matched)."""
        names = [names] if isinstance(names, str) else list(names)
        pictures = {name: picture(name) for name in names}
        outcome = {}

        def probe():
            screen = self.game.settled_screenshot()
            outcome["screen"], outcome["matching"] = screen, []
            for name in names:
                compared, differing, _, first = harness.compare_outside(
                    screen, pictures[name], masks(shot), tolerance)
                if not differing:
                    outcome["matching"].append(name)
                elif name == names[0]:
                    outcome["differing"] = ("%d of %d pixels differ from %s, first (x, y, shown, "
                                            "expected) %r" % (differing, compared, name, first))
            return bool(outcome["matching"])

        try:
            harness.wait_for("the screen to show %s" % " or ".join(names), probe, timeout)
        except harness.HarnessError:
            return outcome["screen"], [], outcome.get("differing")
        return outcome["screen"], outcome["matching"], None

    def to_the_first_choice(self, game):
        """Clicks the title and つぎへ until the first choice shows; returns
        that snapshot."""
        before = game.snapshot()
        game.click(100, 100)
        game.wait_for_change(before, "the title click")
        for _ in range(5):
            before = game.snapshot()
            game.click(*button_centre(32))
            game.wait_for_change(before, "a story step")
        return game.wait_until("the first choice", lambda shot: len(shot.buttons) == 3)

    def focus_button(self, shot, top, timeout=harness.TIMEOUT):
        """Tabs until the button at top has the keyboard, as a player who looks
        at the focus frame would."""
        game = self.game
        for _ in range(6):
            focused = shot.focused_button
            if focused is not None and focused.y == top:
                return
            game.key("Tab")
            shot = game.wait_until(
                "Tab to move the focus",
                lambda s: s.focused_button is not None
                and (focused is None or s.focused_button.y != focused.y), timeout)
        self.fail("Tab never reached the button at top %d: %r" % (top, shot.buttons))

    def assert_screen_shows(self, names, shot, where=""):
        """The screen shows the picture, or one of the pictures, names."""
        _, matching, differing = self.wait_for_picture(names, shot)
        self.assertTrue(matching, "%s the screen shows none of %s: %s" % (where, names, differing))

    def assert_error_box(self, pattern, where="", buttons=("OK",)):
        """Waits for the error box and checks it: the program's name as its
        title, one text matching the regular expression pattern whole, the
        buttons (OK alone unless the path had to be shortened) and the
        critical icon.  Returns the box and its X window."""
        game = self.game
        harness.wait_for("the error box %s" % where, game.error_box)
        box_window = harness.wait_for("the error box's X window", game.error_box_window_id)
        # The box fits itself to the screen once it shows, shortening the path
        # where it must: it is read where and as it ends up.
        harness.wait_for("the error box to settle in its place %s" % where,
                         lambda: game.error_box_in_place(box_window))
        box = game.error_box()
        self.assertEqual(box.title, BOX_TITLE, where)
        self.assertIn(box.role, ("alert", "dialog"), where)
        self.assertEqual(len(box.texts), 1, "%s %r" % (where, box))
        self.assertRegex(box.texts[0], "^(?:%s)$" % pattern, where)
        self.assertEqual([label for label, _ in box.buttons], list(buttons), where)
        self.assertGreater(harness.red_pixels(game.settled_screenshot(box_window)), 40,
                           "%s the box shows the critical icon" % where)
        return box, box_window


def cannot_open(path, reason):
    """The pattern of the box's text for path (a pattern itself) and reason
    (plain text)."""
    return r'Cannot open file "%s"\. %s' % (path, re.escape(reason))
