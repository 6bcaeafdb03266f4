#!/usr/bin/python3
"""The start screen in a real window: the title, the first click, the fixed
window size, and driving the first button from the keyboard."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import expected  # noqa: E402

COM1 = expected.box("Com1")
# The labels' designed captions, the first screen of the story.
START_TEXTS = {label.name: label.caption for label in expected.LABELS}
START_TEXTS["MessageTop"] = expected.corner("Message")[1]
# Where each label's top-left corner is designed to be.
LABEL_CORNERS = {label.name: expected.corner(label.name) for label in expected.LABELS}
CHOICE_CAPTIONS = expected.CHOICE_CAPTIONS
TITLE_BOX = expected.box("Title")
TITLE_NAME = expected.TEXT["titleName"]
TITLE_HINT = expected.TEXT["titleHint"]
# The first line of the story.
STEP_1 = expected.STORY[1]


def buttons(shot):
    return [(b.name, b.box) for b in shot.buttons]


class StartScreen(unittest.TestCase):

    def setUp(self):
        self.game = harness.Game(harness.ARGS.program, harness.ARGS.files)
        self.addCleanup(self.game.stop)
        self.game.start()

    def click_title(self, x=100, y=100, repeat=1):
        self.game.click(x, y, repeat=repeat)
        return self.game.wait_until("つぎへ to appear after the title click",
                                    lambda shot: buttons(shot) == [("つぎへ", COM1)])

    def press_key_and_wait(self, key, before):
        self.game.key(key)
        return self.game.wait_for_change(before, "%s to press the focused button" % key)

    def test_title_covers_the_window_until_one_click_starts_the_game(self):
        game = self.game
        shot = game.snapshot()
        titles = [f for f in shot.fillers if f.box == TITLE_BOX]
        self.assertEqual(len(titles), 1, shot.controls)
        title = titles[0]
        self.assertTrue(title.showing)
        # The tree lists children bottom first: the title lies above every label.
        for label in shot.labels:
            self.assertGreater(shot.index_of(title), shot.index_of(label), label)
        self.assertEqual(shot.buttons, [], "no button before the title click")
        covered = game.settled_screenshot()

        shot = self.click_title()
        self.assertFalse([f for f in shot.fillers if f.box == TITLE_BOX and f.showing],
                         "the title picture is gone after its click")
        _, texts = game.texts()
        self.assertEqual(texts, START_TEXTS)
        self.assertEqual(len(shot.labels), 6, shot.labels)
        for name, corner in LABEL_CORNERS.items():
            label = shot.label_at(*corner)
            self.assertIsNotNone(label, name)
            self.assertTrue(label.showing, name)
        self.assertEqual([b.name for b in shot.all_buttons if not b.showing],
                         [b.caption for b in expected.BUTTONS[1:]])
        # The keyboard goes on where the title left it: at つぎへ.
        self.assertIsNotNone(shot.focused_button, "つぎへ has the keyboard after the title click")
        self.assertEqual(shot.focused_button.box, COM1)

        started = game.settled_screenshot()
        if harness.ARGS.shots:
            started.save_png(os.path.join(harness.ARGS.shots, "start-after-title-click.png"))
        # What the labels and the button show was hidden under the title.
        for control in shot.labels + shot.buttons:
            self.assertFalse(harness.region_equal(covered, started, control.box),
                             "%r looked the same under the title" % control)

    def test_double_click_on_the_title_counts_as_one_click(self):
        # The second click lands where つぎへ appears, so it must not press it.
        shot = self.click_title(470, 56, repeat=2)
        changed = self.game.stays_unchanged(shot)
        self.assertIsNone(changed, "the double click went on past the title")
        _, texts = self.game.texts()
        self.assertEqual(texts, START_TEXTS)
        # The same place pressed once more does go on: the check above can tell.
        self.game.click(470, 56)
        shot = self.game.wait_for_change(shot)
        self.assertNotEqual(self.game.texts()[1]["Message"], START_TEXTS["Message"])

    def test_double_click_on_the_next_button_presses_it_twice(self):
        game = self.game
        shot = self.click_title()
        game.click(470, 56, repeat=2)
        game.wait_for_change(shot, "the double click to press つぎへ")
        # Both presses have landed once the game has dealt with every input.
        game.settle()
        shot = game.snapshot()
        # The choice opens at the fifth press: three more after two.
        singles = 0
        while game.texts()[1]["Message"] != "どうしようかな？":
            self.assertLess(singles, 5, "the choice never opened")
            game.click(470, 56)
            shot = game.wait_for_change(shot, "つぎへ to go on")
            singles += 1
        self.assertEqual(singles, 3)

    def test_client_area_stays_560_by_380_when_asked_to_resize(self):
        game = self.game
        self.assertEqual(game.client_size(), harness.CLIENT_SIZE)
        self.ask_for_sizes()
        self.click_title()
        self.ask_for_sizes()
        _, texts = game.texts()
        self.assertEqual(texts, START_TEXTS)

    def ask_for_sizes(self):
        game = self.game
        # The last one is the whole screen, which is what maximising asks for.
        for width, height in (("800", "600"), ("300", "200"), ("100%", "100%")):
            harness.x_tool("xdotool", "windowsize", str(game.window_id), width, height)
            # Without a window manager the request reaches the window at once;
            # the game has to answer it by keeping its size.
            harness.wait_for("the window to be 560 x 380 after asking for %s x %s" % (width, height),
                             lambda: game.client_size() == harness.CLIENT_SIZE)
            before = game.snapshot()
            # Nothing more comes of the request once the game has dealt with it.
            self.assertIsNone(game.stays_unchanged(before))
            self.assertEqual(game.client_size(), harness.CLIENT_SIZE,
                             "size after asking for %s x %s" % (width, height))
            window = game._window().queryComponent().getExtents(harness.atspi().DESKTOP_COORDS)
            self.assertEqual((window.width, window.height), harness.CLIENT_SIZE)

    def test_after_the_title_click_enter_presses_the_next_button(self):
        shot = self.click_title()
        self.assertEqual(shot.focused_button.box, COM1)
        shot = self.press_key_and_wait("Return", shot)
        self.assertEqual(self.game.texts()[1]["Message"], STEP_1)

    def test_the_title_holds_the_keyboard_and_says_how_to_start(self):
        game = self.game
        title = game.find("filler", TITLE_NAME)
        states = title.getState()
        self.assertTrue(states.contains(harness.atspi().STATE_FOCUSABLE))
        self.assertTrue(states.contains(harness.atspi().STATE_FOCUSED), "the title has the keyboard at start")
        self.assertEqual(title.description, TITLE_HINT)
        action = title.queryAction()
        self.assertIn("press", [action.getName(i).lower() for i in range(action.nActions)])
        # Tab and Shift+Tab find nothing else to go to, and press nothing;
        # the focus, not drawn at start, shows once the keyboard is used.
        before = game.snapshot()
        unmarked = game.settled_screenshot()
        for key in ("Tab", "shift+Tab"):
            game.key(key)
            self.assertIsNone(game.stays_unchanged(before), "%s changed the start screen" % key)
            game.app.clearCache()
            self.assertTrue(title.getState().contains(harness.atspi().STATE_FOCUSED), key)
        marked = game.settled_screenshot()
        self.assertTrue(harness.region_equal(unmarked, marked, (8, 8, 544, 364)),
                        "the focus is marked along the title's edge, not over it")
        self.assertFalse(harness.region_equal(unmarked, marked, (0, 0, 560, 8)), "no focus shown after Tab")

    def test_each_key_that_presses_a_button_starts_the_game_at_the_title(self):
        for key in ("Return", "space", "KP_Enter"):
            with self.subTest(key=key):
                if key != "Return":
                    self.game.stop()
                    self.setUp()
                game = self.game
                before = game.snapshot()
                game.key(key)
                shot = game.wait_until("%s to start the game" % key,
                                       lambda s: buttons(s) == [("つぎへ", COM1)])
                self.assertFalse([f for f in shot.fillers if f.box == TITLE_BOX and f.showing])
                self.assertNotEqual(before.visible_state(), shot.visible_state())
                _, texts = game.texts()
                self.assertEqual(texts, START_TEXTS, "the key is the title's click, no more")
                self.assertEqual(shot.focused_button.box, COM1)
                shot = self.press_key_and_wait(key, shot)
                self.assertEqual(game.texts()[1]["Message"], STEP_1)

    def test_a_return_held_at_the_title_starts_the_game_once(self):
        game = self.game
        subprocess.run(["xset", "r", "on"], check=True)
        # The X server's usual delay and rate: two seconds repeat it dozens of times.
        subprocess.run(["xset", "r", "rate", "300", "30"], check=True)
        before = game.snapshot()
        game.hold_key("Return", 2)
        shot = game.wait_for_change(before, "the held Return to start the game")
        self.assertIsNone(game.stays_unchanged(shot), "the held Return went on pressing")
        _, texts = game.texts()
        self.assertEqual(texts, START_TEXTS, "the held Return pressed つぎへ too")
        self.assertEqual(shot.focused_button.box, COM1)
        # A fresh press goes on.
        self.press_key_and_wait("Return", shot)
        self.assertEqual(game.texts()[1]["Message"], STEP_1)

    def test_the_titles_press_action_starts_the_game(self):
        game = self.game
        self.assertTrue(game.press_action("filler", TITLE_NAME))
        shot = game.wait_until("the press action to start the game",
                               lambda s: buttons(s) == [("つぎへ", COM1)])
        _, texts = game.texts()
        self.assertEqual(texts, START_TEXTS)
        self.assertEqual(shot.focused_button.box, COM1)
        self.press_key_and_wait("Return", shot)
        self.assertEqual(game.texts()[1]["Message"], STEP_1)

    def test_tab_then_enter_presses_the_first_button(self):
        self.tab_then_press("Return")

    def test_tab_then_keypad_enter_presses_the_first_button(self):
        self.tab_then_press("KP_Enter")

    def test_tab_then_space_presses_the_first_button(self):
        self.tab_then_press("space")

    def tab_then_press(self, key):
        game = self.game
        self.click_title()
        game.key("Tab")
        shot = game.wait_until("Tab to focus つぎへ", lambda s: s.focused_button is not None)
        self.assertEqual((shot.focused_button.name, shot.focused_button.box), ("つぎへ", COM1))
        seen = [game.texts()[1]["Message"]]
        # Each press is one story step, and a new line each time.
        for _ in range(3):
            shot = self.press_key_and_wait(key, shot)
            message = game.texts()[1]["Message"]
            self.assertTrue(message, "the story shows a line")
            self.assertNotIn(message, seen)
            seen.append(message)
            self.assertEqual(buttons(shot), [("つぎへ", COM1)])
            self.assertEqual(shot.focused_button.box, COM1, "the button keeps the keyboard")

    def test_tab_and_shift_tab_move_among_the_three_choices(self):
        game = self.game
        shot = self.click_title()
        game.key("Tab")
        shot = game.wait_until("Tab to focus つぎへ", lambda s: s.focused_button is not None)
        for _ in range(5):  # four story steps, then the choice opens
            shot = self.press_key_and_wait("Return", shot)
        self.assertEqual(game.texts()[1]["Message"], "どうしようかな？")
        self.assertEqual([b.name for b in shot.buttons], CHOICE_CAPTIONS)
        order = [b.y for b in shot.buttons]
        start = order.index(shot.focused_button.y)
        for step in range(1, 5):
            game.key("Tab")
            want = order[(start + step) % 3]
            shot = game.wait_until("Tab to reach the button at top %d" % want,
                                   lambda s: s.focused_button and s.focused_button.y == want)
        at = order.index(shot.focused_button.y)
        for step in range(1, 5):
            game.key("shift+Tab")
            want = order[(at - step) % 3]
            shot = game.wait_until("Shift+Tab to reach the button at top %d" % want,
                                   lambda s: s.focused_button and s.focused_button.y == want)
        # Moving the focus pressed nothing.
        self.assertEqual(game.texts()[1]["Message"], "どうしようかな？")

    def test_tree_names_every_visible_label_and_button_as_painted(self):
        game = self.game
        shot = self.click_title()
        self.check_names_match_the_screen(shot, [t for k, t in START_TEXTS.items()
                                                 if k != "MessageTop"], ["つぎへ"])
        game.key("Tab")
        shot = game.wait_until("Tab to focus つぎへ", lambda s: s.focused_button is not None)
        for _ in range(5):
            shot = self.press_key_and_wait("space", shot)
        self.check_names_match_the_screen(
            shot, [START_TEXTS["Day"], expected.TEXT["choiceMessage"]]
            + [START_TEXTS["Status%d" % i] for i in range(1, 5)],
            CHOICE_CAPTIONS)

    def check_names_match_the_screen(self, shot, label_texts, captions):
        self.assertEqual(sorted(label.name for label in shot.labels), sorted(label_texts))
        self.assertEqual([button.name for button in shot.buttons], captions)
        picture = self.game.settled_screenshot()
        for control in shot.labels + shot.buttons:
            x, y, width, height = control.box
            self.assertTrue(0 <= x and 0 <= y and x + width <= 560 and y + height <= 380, control)
            # Where the tree says the text is, the screen shows dark glyphs.
            self.assertGreater(harness.dark_pixels(picture, control.box), 10, control)


if __name__ == "__main__":
    harness.main()
