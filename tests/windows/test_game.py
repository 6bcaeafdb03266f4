#!/usr/bin/python3
"""Wenderlow.exe under Wine, in a Wine and on a display of the test's own:
the start screen and its accessible tree, two whole games (keyboard and
mouse) with the Linux play-through's own checks, the announcements, hidden
buttons, a held key, the title started by its keys and its default action,
the error box and its retry, and the window under openbox (maximise
refused, close with exit code 0, the heart as its icon)."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine  # noqa: E402  (puts tests/realwindow on the path)
import harness  # noqa: E402
from harness import expected  # noqa: E402
import screens  # noqa: E402
import test_playthrough  # noqa: E402
from game import (ROLE_ALERT, ROLE_GRAPHIC, ROLE_PUSHBUTTON, ROLE_STATICTEXT, STATE_FOCUSABLE,  # noqa: E402
                  STATE_FOCUSED, STATE_INVISIBLE, STATE_UNAVAILABLE, WineGame)

TITLE_NAME = expected.TEXT["titleName"]
# Read after the name: how to start.
TITLE_HINT = expected.TEXT["titleHint"]
# The accessible children of the title and of つぎへ (1 and up, in creation order).
TITLE_CHILD, NEXT_CHILD = 8, 9
# What the screen reader hears after the title click: the start picture's
# description, the week, the message and the four moods.
AFTER_TITLE = ("笑顔で手をふるポコ。4月第1週。わたし、ポコ！ "
               "たのしさ 30、げんきど 30、まえむき 30、ハッピー 30")
START_LABELS = ["4月第1週", "わたし、ポコ！", "たのしさ：30", "げんきど：30", "まえむき：30", "ハッピー：30"]


class WindowsPlayThrough(test_playthrough.PlayThrough):
    """The Linux play-through, click by click, on the Windows game."""

    def setUp(self):
        self.game = WineGame(wine.ARGS.files)
        self.addCleanup(self.game.stop)
        self.game.start()

    def tearDown(self):
        # Wine says nothing, and neither does the game.
        self.assertEqual(self.game.log(), "")

    def assert_a_click_after_the_end_does_nothing(self, shot):
        # Under Wine a click is a message that waits behind every posted one,
        # so the game settling does not show it dealt with; the next input
        # does. Alt+F4 comes after the click in the same queue and closes the
        # window: the click has been dealt with by the time the game ends, and
        # a press that reached the game would have announced what it did
        # (every press does, "nothing new" included).
        game = self.game
        self.assertEqual(self.wait_for_picture("end.png", shot)[1], ["end.png"])
        mark = game.probe.mark()
        game.click(*expected.centre("Com1"))
        game.key("alt+F4")
        self.assertEqual(game.process.wait(harness.bound(harness.TIMEOUT)), 0, "Alt+F4 ends the game")
        game.probe.request("hello")
        self.assertEqual([e for e in game.probe.events_since(mark) if e["event"] == "liveregion"], [],
                         "a click after the end did something")


class StartScreen(screens.GameScreenTest):

    def setUp(self):
        self.game = WineGame(wine.ARGS.files)
        self.addCleanup(self.game.stop)
        self.game.start()

    def test_window_title_picture_and_accessible_tree(self):
        game = self.game
        window = game.window()
        self.assertEqual((window["caption"], window["width"], window["height"]), ("Wenderlow", 560, 380))
        self.assertEqual(game.client_size(), (560, 380))
        # The title covers everything: the screen comes to be title.png exactly.
        title_picture = harness.RgbPicture.from_file(os.path.join(wine.ARGS.build_art, "title.png"))
        harness.wait_for("the screen to show title.png exactly",
                         lambda: harness.compare_outside(game.screenshot(), title_picture, [], 0)[1] == 0)

        tree = game.tree()
        children = tree["children"]
        self.assertEqual([c["role"] for c in children],
                         [ROLE_GRAPHIC] + [ROLE_STATICTEXT] * 6 + [ROLE_GRAPHIC] + [ROLE_PUSHBUTTON] * 3
                         + [ROLE_ALERT])
        self.assertEqual([c["name"] for c in children[1:7]], START_LABELS)
        self.assertEqual(children[7]["name"], TITLE_NAME)
        self.assertEqual(children[7]["description"], TITLE_HINT)
        self.assertEqual(children[7]["action"], "Click")
        # The title holds the keyboard from the start, and says so.
        title = harness.wait_for("the title to hold the focus",
                                 lambda: next((c for c in game.tree()["children"]
                                               if c["index"] == TITLE_CHILD and c["state"] & STATE_FOCUSED), None))
        print("the title at start: %r" % title, flush=True)
        self.assertEqual(title["role"], ROLE_GRAPHIC)
        self.assertTrue(title["state"] & STATE_FOCUSABLE, title)
        self.assertFalse(title["state"] & STATE_INVISIBLE, title)
        self.assertEqual(game.tree()["focus"], TITLE_CHILD)
        # Before any key the focus is not drawn: the screen is still the picture.
        self.assertEqual(harness.compare_outside(game.settled_screenshot(), title_picture, [], 0)[1], 0)
        self.assertEqual(children[0]["name"], "笑顔で手をふるポコ")
        for button in children[8:11]:
            self.assertTrue(button["state"] & STATE_INVISIBLE, button)
            self.assertIsNone(button["action"], button)
        self.assertEqual([c["place"] for c in children[8:11]],
                         [[408, 32, 129, 49], [408, 104, 129, 49], [408, 176, 129, 49]])
        self.assertEqual([w["text"] for w in tree["windows"]], ["つぎへ", "Button1", "Button1"])
        self.assertFalse(any(w["visible"] for w in tree["windows"]))

    def test_hidden_buttons_cannot_be_pressed_then_the_title_action_starts(self):
        game = self.game
        before = game.snapshot()
        mark = game.probe.mark()
        for index in range(3):
            game.probe.request("click", index)
        # The clicks are posted messages: once the game has settled it has
        # dealt with them, and a press would have shown its news.
        self.assertIsNone(game.stays_unchanged(before), "a hidden button was pressed")
        self.assertEqual([e for e in game.probe.events_since(mark) if e["event"] == "liveregion"], [])
        self.assertFalse(any(w["focused"] for w in game.tree()["windows"]), "a hidden button took the focus")

        # The title's default action is the click a screen reader user makes.
        mark = game.probe.mark()
        self.assertEqual(game.probe.request("do", 8)["hr"], 0)
        spoken = game.probe.wait_for_event("the announcement", lambda e: e["event"] == "liveregion", mark)
        self.assertEqual(spoken["name"], AFTER_TITLE)
        tree = game.tree()
        self.assertTrue(tree["children"][7]["state"] & STATE_INVISIBLE)
        self.assertEqual(tree["children"][11]["name"], AFTER_TITLE)
        com1 = tree["children"][8]
        self.assertEqual((com1["name"], com1["action"]), ("つぎへ", "Press"))
        self.assertTrue(com1["state"] & STATE_FOCUSED, "the button that appears has the keyboard")
        self.assertFalse(com1["state"] & STATE_INVISIBLE)
        self.assertEqual(tree["focus"], NEXT_CHILD)
        self.assertFalse(tree["children"][7]["state"] & STATE_FOCUSED)
        print("tree after the title click: %r" % tree, flush=True)
        if wine.ARGS.shots:
            game.settled_screenshot().save_png(os.path.join(wine.ARGS.shots, "windows-after-title.png"))

        # Com1's default action presses it: story step 1 and its news.
        mark = game.probe.mark()
        self.assertEqual(game.probe.request("do", 9)["hr"], 0)
        spoken = game.probe.wait_for_event("the announcement", lambda e: e["event"] == "liveregion", mark)
        self.assertEqual(spoken["name"], game.tree()["children"][2]["name"])

    def test_a_held_key_presses_once(self):
        game = self.game
        game.click(100, 100)
        game.wait_until("the first button", lambda s: s.buttons)
        harness.x_tool("xset", "r", "on")
        # Each hold is followed by one plain press of the same key. Keys are
        # handled in the order they came: once the screen shows the story line
        # of that second press, every repeat of the hold has been handled, and
        # the hold pressed once if the game announced two presses (a hold
        # that pressed again would also have moved the story past that line).
        click = 1
        for key in ("Return", "space"):
            mark = game.probe.mark()
            game.hold_key(key, 2.0)
            game.key(key)
            click += 2
            line = expected.STORY[expected.click(click).step].replace("\r\n", "\n")
            harness.wait_for("the press after the held %s to show story step %d" % (key, expected.click(click).step),
                             lambda: (game.texts()[1]["Message"] or "").replace("\r\n", "\n") == line)
            # Every event raised so far is reported once the probe answers.
            game.probe.request("hello")
            presses = [e for e in game.probe.events_since(mark) if e["event"] == "liveregion"]
            self.assertEqual(len(presses), 2, "the held %s and one press: %r" % (key, presses))


def presses_in(events):
    """The presses the game announced among the probe's events: each press
    says what it did, "nothing new" included."""
    return [e for e in events if e["event"] == "liveregion"]


# The focus ring on the title, drawn as a button's is, 4 pixels inside the
# picture: its four sides, each one pixel wide, as (x0, y0, x1, y1).
RING_SIDES = [(4, 4, 556, 5), (4, 375, 556, 376), (4, 4, 5, 376), (555, 4, 556, 376)]


def title_picture():
    return harness.RgbPicture.from_file(os.path.join(wine.ARGS.build_art, "title.png"))


def shows_focus_ring(shot, title):
    """Whether the screen is the title picture with its focus ring: each
    side of the ring differs from the picture, and nothing else does."""
    def only(side):
        x0, y0, x1, y1 = side
        return [(0, 0, 560, y0), (0, y1, 560, 380), (0, y0, x0, y1), (x1, y0, 560, y1)]
    return (all(harness.compare_outside(shot, title, only(side), 0)[1] > 0 for side in RING_SIDES)
            and harness.compare_outside(shot, title, RING_SIDES, 0)[1] == 0)


class TitleKeys(screens.GameScreenTest):
    """The title started from the keyboard, through the X server as a
    player's keys: Return, Space and the keypad's Enter are each one title
    click, after which Return goes on at つぎへ; a Return held for two
    seconds with the X server repeating it starts the game once; a held
    Space shows the focus on the title, as the keyboard's use does."""

    def new_game(self):
        game = self.game = WineGame(wine.ARGS.files)
        self.addCleanup(game.stop)
        game.start()
        harness.wait_for("the title to hold the focus", lambda: game.tree()["focus"] == TITLE_CHILD)
        return game

    def test_return_space_and_the_keypads_enter_start_the_game(self):
        for key in ("Return", "space", "KP_Enter"):
            with self.subTest(key=key):
                game = self.new_game()
                mark = game.probe.mark()
                game.key(key)
                spoken = game.probe.wait_for_event("the title's announcement",
                                                   lambda e: e["event"] == "liveregion", mark)
                self.assertEqual(spoken["name"], AFTER_TITLE)
                tree = game.tree()
                self.assertTrue(tree["children"][7]["state"] & STATE_INVISIBLE)
                self.assertEqual(tree["focus"], NEXT_CHILD, "the keyboard goes on at つぎへ")
                self.assertEqual([c["name"] for c in tree["children"][1:7]], START_LABELS)
                if key == "Return":
                    print("tree after Return at the title: %r" % tree, flush=True)
                # Return goes on pressing: story step 1.
                mark = game.probe.mark()
                game.key("Return")
                spoken = game.probe.wait_for_event("story step 1", lambda e: e["event"] == "liveregion", mark)
                line = expected.STORY[expected.click(2).step].replace("\r\n", "\n")
                self.assertEqual((game.texts()[1]["Message"] or "").replace("\r\n", "\n"), line)
                self.assertEqual(len(presses_in(game.probe.events_since(mark))), 1)
                game.stop()

    def test_a_return_held_at_the_title_starts_the_game_once(self):
        game = self.new_game()
        harness.x_tool("xset", "r", "on")
        mark = game.probe.mark()
        game.hold_key("Return", 2.0)
        # A fresh press after the hold: once it shows story step 1, every
        # repeat of the hold has been dealt with, and the hold pressed once
        # if the game announced two presses (a repeat that pressed つぎへ
        # would also have moved the story past that line).
        game.key("Return")
        line = expected.STORY[expected.click(2).step].replace("\r\n", "\n")
        harness.wait_for("the press after the hold to show story step 1",
                         lambda: (game.texts()[1]["Message"] or "").replace("\r\n", "\n") == line)
        game.probe.request("hello")
        presses = presses_in(game.probe.events_since(mark))
        self.assertEqual([p["name"] for p in presses[:1]], [AFTER_TITLE], presses)
        self.assertEqual(len(presses), 2, "the held Return and one press: %r" % presses)

    def test_a_space_held_on_the_title_shows_its_focus_and_starts_it_as_it_comes_up(self):
        game = self.new_game()
        title = title_picture()
        harness.wait_for("the screen to show title.png exactly",
                         lambda: harness.compare_outside(game.settled_screenshot(), title, [], 0)[1] == 0)
        mark = game.probe.mark()
        harness.x_tool("xdotool", "keydown", "space")
        try:
            # Space presses as it comes up: while it is held, the title only
            # shows that the keyboard is on it.
            shot = harness.wait_for("the focus ring on the title", lambda: (
                lambda shown: shown if shows_focus_ring(shown, title) else None)(game.settled_screenshot()))
            self.assertEqual(presses_in(game.probe.events_since(mark)), [], "Space pressed as it went down")
            if wine.ARGS.shots:
                shot.save_png(os.path.join(wine.ARGS.shots, "windows-title-focus.png"))
        finally:
            harness.x_tool("xdotool", "keyup", "space")
        spoken = game.probe.wait_for_event("the title's announcement", lambda e: e["event"] == "liveregion", mark)
        self.assertEqual(spoken["name"], AFTER_TITLE)
        self.assertEqual(game.tree()["focus"], NEXT_CHILD)

        # Held on つぎへ, Space draws the button pushed until it comes up,
        # and then presses it once.
        mark = game.probe.mark()
        harness.x_tool("xdotool", "keydown", "space")
        try:
            harness.wait_for("つぎへ drawn pushed", lambda: game.tree()["windows"][0]["pushed"])
            self.assertEqual(presses_in(game.probe.events_since(mark)), [], "Space pressed as it went down")
        finally:
            harness.x_tool("xdotool", "keyup", "space")
        game.probe.wait_for_event("story step 1", lambda e: e["event"] == "liveregion", mark)
        self.assertFalse(game.tree()["windows"][0]["pushed"])
        line = expected.STORY[expected.click(2).step].replace("\r\n", "\n")
        self.assertEqual((game.texts()[1]["Message"] or "").replace("\r\n", "\n"), line)

    def test_tab_and_shift_tab_leave_the_focus_on_the_title_and_show_it(self):
        game = self.new_game()
        title = title_picture()
        for key in ("Tab", "shift+Tab"):
            game.key(key)
            # The keyboard was used: the focus shows, still on the title.
            harness.wait_for("the focus ring on the title after %s" % key,
                             lambda: shows_focus_ring(game.settled_screenshot(), title))
            self.assertEqual(game.tree()["focus"], TITLE_CHILD, key)
        mark = game.probe.mark()
        game.key("Return")
        spoken = game.probe.wait_for_event("the title's announcement", lambda e: e["event"] == "liveregion", mark)
        self.assertEqual(spoken["name"], AFTER_TITLE)


class ErrorBox(screens.GameScreenTest):
    """A working folder without files/, whose name holds Japanese."""

    def setUp(self):
        self.game = WineGame(None, folder_prefix="wenderlow-ゲーム-")
        self.addCleanup(self.game.stop)
        self.game.start()

    def test_missing_picture_shows_the_box_then_the_same_press_works(self):
        game = self.game
        game.click(100, 100)
        shot = game.wait_until("the first button", lambda s: s.buttons)
        for _ in range(5):  # story steps 1 to 5, the last opens the choice
            game.click(*screens.button_centre(32))
            shot = game.wait_for_change(shot)
        self.assertEqual(len(shot.buttons), 3)
        game.click(*screens.button_centre(104))
        box = harness.wait_for("the error box", game.message_box)
        folder = wine.Wine.windows_path(os.path.join(game.folder, "files"))
        # The draw may pick any of the three heroines; the reason is the
        # system's own, from FormatMessageW.
        self.assertRegex(box["text"], r'^Cannot open file "%s\\poko[123]\.png"\. .+\.$' % re.escape(folder))
        self.assertIn("ゲーム", box["text"])
        print("error box: %r" % box, flush=True)
        self.assertEqual(box["title"], "Wenderlow")
        self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])
        # Read again once the box's own loop runs, which is when the window
        # behind it has been turned off.
        game.settle()
        box = game.message_box()
        self.assertTrue(box["icon"] and box["ownedByGame"], box)
        self.assertFalse(box["gameEnabled"], "the window takes no input while the box is up")

        # Nothing reaches the game meanwhile, not even another program's press:
        # both are posted messages, dealt with once the game has settled.
        mark = game.probe.mark()
        game.probe.request("click", 1)
        self.assertEqual(game.probe.request("do", 10)["hr"], 0)
        game.settle()
        self.assertEqual([e for e in game.probe.events_since(mark) if e["event"] == "liveregion"], [])

        game.put_files_back(wine.ARGS.files)
        self.assertTrue(game.probe.request("boxok")["posted"])
        harness.wait_for("the box to close", lambda: game.message_box() is None)
        # The scene stays the choice, and the same press now works.
        shot = game.snapshot()
        self.assertEqual([b.name for b in shot.buttons], screens.CHOICE_CAPTIONS)
        game.click(*screens.button_centre(104))
        shot = game.wait_for_change(shot)
        self.assertEqual([b.name for b in shot.buttons], ["つぎへ"])
        self.assert_screen_shows(screens.HEROINES, shot)


class UnderOpenbox(screens.GameScreenTest):

    def setUp(self):
        self.manager = harness.WindowManager().start()
        self.addCleanup(self.manager.stop)
        self.game = WineGame(wine.ARGS.files)
        self.addCleanup(self.game.stop)
        self.game.start()

    def test_maximise_is_refused_and_close_ends_with_exit_code_0(self):
        game = self.game
        # Asked from inside (a posted SC_MAXIMIZE), then of openbox. openbox
        # answers messages in order: once the state the next one asks for
        # shows, it has dealt with the maximise request; the game has then
        # answered whatever openbox did, and the posted command, once it has
        # settled.
        game.probe.request("maximize")
        harness.send_wm_message(game.window_id, "_NET_WM_STATE", 1, "_NET_WM_STATE_MAXIMIZED_VERT",
                                "_NET_WM_STATE_MAXIMIZED_HORZ")
        harness.send_wm_message(game.window_id, "_NET_WM_STATE", 1, "_NET_WM_STATE_ABOVE", 0, 1, 0)
        harness.wait_for("openbox to take the requests",
                         lambda: "_NET_WM_STATE_ABOVE" in harness.window_property(game.window_id,
                                                                                  "_NET_WM_STATE"))
        game.settle()
        window = game.window()
        self.assertEqual((window["width"], window["height"], window["zoomed"]), (560, 380, False))
        self.assertEqual(game.client_size(), (560, 380))

        game.click(100, 100)
        game.wait_until("the first button", lambda s: s.buttons)
        harness.send_wm_message(game.window_id, "_NET_CLOSE_WINDOW", 0, 2)
        self.assertEqual(game.process.wait(harness.bound(harness.TIMEOUT)), 0)


    def test_the_window_shows_the_heart_at_every_size_it_gives(self):
        # The big icon is made from the picture, the small one comes from the
        # program's icon resource; the window manager gets both.
        sizes, wrong = harness.icons_that_are_not_the_heart(self.game.window_id, wine.ARGS.build_art)
        print("icon sizes given to the window manager: %s" % sizes, flush=True)
        self.assertIn((32, 32), sizes)
        self.assertIn((16, 16), sizes)
        self.assertEqual(wrong, [])
        start = harness.wait_for_heart_in_caption(self.game.window_id)
        if wine.ARGS.shots:
            start.save_png(os.path.join(wine.ARGS.shots, "windows-caption.png"))


if __name__ == "__main__":
    wine.main()
