#!/usr/bin/python3
"""Wenderlow.exe under Wine against hostile input, fourth round: long
working folders on small screens (the error box stays on the screen), a
picture's description full of control characters (what the accessible
objects give a screen reader), Return and Space held on a failing button,
Tab and Shift+Tab at every choice, pictures at the bound on decoding, the
program stored under a long path, and a socket in a picture's place.

    /usr/bin/python3 tests/windows/test_hostile_input_4.py --exe-dir build-windows --files files \\
        --build-art build/art [--screen 320x240] [unittest names]

--screen sets the size of the test's X screen (1024x768 by default); the
cases that do not depend on it are best run on the default."""

import contextlib
import os
import re
import shutil
import socket
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine  # noqa: E402  (puts tests/realwindow on the path)
import harness  # noqa: E402
import pictures  # noqa: E402
import screens  # noqa: E402
from game import WineGame  # noqa: E402
from harness import expected  # noqa: E402

SCREEN = "1024x768"
BUTTON_TOPS = list(expected.BUTTON_TOPS)
# The reason Wine gives for a missing folder.
MISSING = "Path not found."
VK_RETURN, VK_SPACE = 0x0D, 0x20
MEBIBYTE = 1024 * 1024


def screen_size():
    width, height = SCREEN.split("x")
    return int(width), int(height)


def folder_prefix(length):
    """The prefix of a fresh folder in /tmp whose Windows path
    (Z:\\tmp\\<prefix><8 letters>) is length characters long: w, the
    widest letter, with nowhere to break."""
    return "wenderlow-" + "w" * (length - len("Z:\\tmp\\") - len("wenderlow-") - 8)


def inside(place, area):
    x, y, width, height = place
    ax, ay, aw, ah = area
    return ax <= x and x + width <= ax + aw and ay <= y and y + height <= ay + ah


def to_the_first_choice(game):
    """The title click, then Return on つぎへ up to the first choice, as a
    player whose screen is too small for the buttons would play."""
    shot = game.snapshot()
    game.click(100, 100)
    shot = game.wait_for_change(shot, "the title click")
    for _ in range(5):
        game.key("Return")
        shot = game.wait_for_change(shot, "a story step")
    return game.wait_until("the first choice", lambda s: len(s.buttons) == 3)


def focus_button(game, top):
    """Tabs until the button at top has the keyboard."""
    for _ in range(4):
        shot = game.snapshot()
        if shot.focused_button is not None and shot.focused_button.y == top:
            return shot
        before = shot.focused_button.y if shot.focused_button else None
        game.key("Tab")
        game.wait_until("Tab to move the focus", lambda s: s.focused_button is not None
                        and s.focused_button.y != before)
    raise harness.HarnessError("Tab never reached the button at %d" % top)


@contextlib.contextmanager
def game_in(test, game, **subtest):
    """A subtest of test with game started, stopped when the subtest ends,
    however it ends: no window is left behind for the next one to find."""
    with test.subTest(**subtest):
        test.game = game
        game.start()
        try:
            yield game
        finally:
            game.stop()


def box_window(game):
    """The X window of the game's box: the one of the program's two X
    windows named by its title that is not the game's."""
    windows = [w for w in harness.find_windows("Wenderlow") if w != game.window_id]
    return windows[0] if windows else None


class ErrorBoxFitsTheScreen(screens.GameScreenTest):
    """A missing picture below a working folder of 30, 240, 247 and 258
    characters (the longest a working folder can be) with nowhere to break: the
    box, its text and OK lie within the screen; a path too long for it (the
    last on 320 x 240) is shortened in its middle, and the whole message is
    then its details; Ctrl+C copies the whole message."""

    def check_box(self, manager):
        width, height = screen_size()
        screen = (0, 0, width, height)
        for length in (30, 240, 247, 258):
            with game_in(self, WineGame(None, folder_prefix=folder_prefix(length)), folder=length,
                         window_manager=manager is not None) as game:
                folder = wine.Wine.windows_path(game.folder)
                self.assertEqual(len(folder), length)
                to_the_first_choice(game)
                focus_button(game, BUTTON_TOPS[1])
                game.key("Return")
                box = harness.wait_for("the error box", game.message_box)
                where = "%d-character folder on %s" % (length, SCREEN)
                print("%s: box at %r, text at %r, %d characters shown of %d"
                      % (where, box["place"], box["textPlace"], len(box["text"]),
                         len('Cannot open file "%s\\files\\poko1.png". %s' % (folder, MISSING))), flush=True)
                full = r'Cannot open file "%s\\files\\poko[123]\.png"\. %s' % (re.escape(folder), re.escape(MISSING))
                self.assertEqual(box["title"], "Wenderlow")
                self.assert_on_screen(game, box, screen, where)

                buttons = [b["text"] for b in box["buttons"]]
                if re.fullmatch(full, box["text"]):
                    self.assertEqual(buttons, ["OK"], where)
                    self.assertNotIn("details", box, where)
                    whole = box["text"]
                else:
                    # Its start, "…" in its middle and the file's name.
                    self.assertRegex(box["text"], r'^Cannot open file "%s[^"]*…\\poko[123]\.png"\. %s$'
                                     % (re.escape(folder[:16]), re.escape(MISSING)), where)
                    self.assertEqual(sorted(buttons), ["OK", "Show Details..."], where)
                    whole = box["details"]["text"]
                    self.assertRegex(whole, "^%s$" % full, where)
                    self.assertFalse(box["details"]["visible"], where)
                    (details,) = [b for b in box["buttons"] if b["text"] == "Show Details..."]
                    self.assertTrue(game.probe.request("boxpress", details["id"])["posted"])
                    box = harness.wait_for("the details", lambda: (lambda b: b if b and b["details"]["visible"]
                                                                     else None)(game.message_box()))
                    print("%s, details shown: box at %r" % (where, box["place"]), flush=True)
                    self.assertEqual(box["details"]["text"], whole, where)
                    self.assert_on_screen(game, box, screen, where + ", details shown")
                    self.assertTrue(inside(box["details"]["place"], box["place"]), where)

                # Ctrl+C, as in any message box: the title and the whole message.
                self.assertTrue(game.probe.request("emptyclipboard")["emptied"])
                game.key("ctrl+c")
                copied = harness.wait_for("the copied box", lambda: game.probe.request("clipboard")["text"] or None)
                self.assertIn("\r\nWenderlow\r\n", copied)
                self.assertIn("\r\n" + whole + "\r\n", copied)

                game.key("Escape")
                harness.wait_for("the box to close", lambda: game.message_box() is None)

    def assert_on_screen(self, game, box, screen, where):
        self.assertTrue(inside(box["place"], screen), "%s: box at %r" % (where, box["place"]))
        self.assertTrue(inside(box["textPlace"], box["place"]), "%s: text at %r" % (where, box["textPlace"]))
        self.assertGreater(box["textPlace"][3], 0, where)
        for button in box["buttons"]:
            self.assertTrue(inside(button["place"], box["place"]), "%s: %r" % (where, button))
            self.assertTrue(inside(button["place"], screen), "%s: %r" % (where, button))
        # What the X server shows: the box's window, frame and all, and on it
        # the icon and a lettered OK.
        window = harness.wait_for("the box's X window", lambda: box_window(game))
        x, y, width, height, _ = harness.window_geometry(window)
        left, right, top, bottom = harness.frame_extents(window) if self.manager else (0, 0, 0, 0)
        self.assertTrue(inside((x - left, y - top, width + left + right, height + top + bottom), screen),
                        "%s: X window %r" % (where, (x, y, width, height)))
        shown = harness.screenshot_of("root")
        if wine.ARGS.shots:
            shown.save_png(os.path.join(wine.ARGS.shots, "windows-box-%s.png" % where.replace(" ", "-")))
        (ok,) = [b["place"] for b in box["buttons"] if b["text"] == "OK"]
        self.assertGreater(harness.dark_pixels(shown, ok), 10, "%s: OK is not drawn" % where)
        self.assertGreater(harness.red_pixels(harness.screenshot_of(window)), 40, "%s: no error icon" % where)

    manager = None

    def test_the_box_lies_on_the_screen(self):
        self.check_box(None)

    def test_the_box_lies_on_the_screen_under_openbox(self):
        self.manager = harness.WindowManager().start()
        self.addCleanup(self.manager.stop)
        self.check_box(self.manager)


class HeldKeys(screens.GameScreenTest):
    """Return or Space held on a button whose picture is missing: the box
    comes once, the keyboard's repeats never answer it, a fresh press does."""

    def held_on_a_failing_button(self, game, key, code):
        to_the_first_choice(game)
        focus_button(game, BUTTON_TOPS[1])
        harness.x_tool("xset", "r", "on")
        self.assertTrue(game.probe.request("emptyclipboard")["emptied"])
        harness.x_tool("xdotool", "keydown", key)
        try:
            if key == "Return":
                # Return presses as it goes down: the box comes while it is held.
                harness.wait_for("the error box", game.message_box)
            # The X server repeats the key meanwhile, from half a second on.
            time.sleep(2.0)
        finally:
            harness.x_tool("xdotool", "keyup", key)
        box = harness.wait_for("the error box", game.message_box)
        # The release has reached the game once the system no longer holds
        # the key down; every repeat came before it.
        harness.wait_for("the release", lambda: not game.probe.request("keydown", code)["down"])
        # Ctrl+C comes after them all: only a box still up copies its text.
        game.key("ctrl+c")
        copied = harness.wait_for("the box to copy its text", lambda: game.probe.request("clipboard")["text"] or None)
        self.assertIn(box["text"], copied)
        still = game.message_box()
        self.assertIsNotNone(still, "the held key answered the box")
        self.assertEqual(still["text"], box["text"])
        self.assertEqual([b.name for b in game.snapshot().buttons], screens.CHOICE_CAPTIONS)

        # A fresh press of the same key answers it.
        game.key(key)
        harness.wait_for("the box to close", lambda: game.message_box() is None)
        shot = game.snapshot()
        self.assertEqual([b.name for b in shot.buttons], screens.CHOICE_CAPTIONS)
        self.assertEqual(shot.focused_button.y, BUTTON_TOPS[1])

    def test_held_keys(self):
        for manager in (False, True):
            for key, code in (("Return", VK_RETURN), ("space", VK_SPACE)):
                with contextlib.ExitStack() as stack:
                    if manager:
                        stack.callback(harness.WindowManager().start().stop)
                    with game_in(self, WineGame(None), key=key, window_manager=manager) as game:
                        self.held_on_a_failing_button(game, key, code)


class TabOrder(screens.GameScreenTest):
    """Tab goes down the buttons, Com1, Com2, Com3, and Shift+Tab up, at
    every scene that shows three, in a whole game played by the keyboard."""

    def test_tab_and_shift_tab_at_every_choice(self):
        game = self.game = WineGame(wine.ARGS.files)
        self.addCleanup(game.stop)
        game.start()
        shot = game.snapshot()
        game.click(100, 100)
        shot = game.wait_for_change(shot, "the title click")
        choices = 0
        for n in range(2, expected.TOTAL_CLICKS + 1):
            if len(shot.buttons) == 3:
                choices += 1
                self.assertEqual([b.y for b in shot.buttons], BUTTON_TOPS)
                self.assertIsNotNone(shot.focused_button, "click %d: no button has the keyboard" % n)
                at = BUTTON_TOPS.index(shot.focused_button.y)
                for key, step in (("Tab", 1), ("shift+Tab", -1)):
                    for _ in range(3):
                        before = shot.focused_button.y
                        game.key(key)
                        shot = game.wait_until("%s to move the focus" % key, lambda s: s.focused_button is not None
                                               and s.focused_button.y != before)
                        at = (at + step) % 3
                        self.assertEqual(shot.focused_button.y, BUTTON_TOPS[at],
                                         "click %d: %s went from %d to %d" % (n, key, before, shot.focused_button.y))
            before = shot
            game.key("Return")
            shot = game.wait_for_change(before, "click %d" % n)
        # Before each of the four activities and the twenty-one presses of the end.
        self.assertEqual(choices, sum(len(expected.clicks_of(kind)) for kind in ("activity", "despair", "resignation")))


class DescriptionsForScreenReaders(screens.GameScreenTest):
    """A picture whose description holds control characters, NUL,
    bidirectional controls and the byte-order mark, read through the
    window's accessible objects."""

    CASES = (
        ("iTXt", pictures.description_chunk("\u202eJ\U0001F600\u2066K\nL\r\nM\u2028N\x07\x1b\0O\ufeff"),
         "J\U0001F600K L M NO"),
        ("tEXt", pictures.latin1_description_chunk("a\x85b\x9bc"), "a bc"),
    )

    def test_a_description_reaches_the_screen_reader_without_controls(self):
        for name, described, heard in self.CASES:
            with game_in(self, WineGame(wine.ARGS.files), chunk=name) as game:
                for heroine in screens.HEROINES:
                    with open(os.path.join(game.folder, "files", heroine), "wb") as f:
                        f.write(pictures.with_chunk(os.path.join(wine.ARGS.files, heroine), described))
                to_the_first_choice(game)
                mark = game.probe.mark()
                game.key("Return")
                spoken = game.probe.wait_for_event("the announcement", lambda e: e["event"] == "liveregion", mark)
                print("%s: the live region reads %r" % (name, spoken["name"]), flush=True)
                self.assertTrue(spoken["name"].startswith(heard + "。"), spoken)
                self.assertEqual(pictures_controls(spoken["name"]), [])
                picture = game.tree()["children"][0]
                self.assertEqual((picture["name"], picture["description"]), (heard, heard))


def pictures_controls(text):
    """The characters of text that no screen reader should be given."""
    return [c for c in text if ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f or c in "\u061c\u200e\u200f\ufeff\u2028\u2029"
            or 0x202a <= ord(c) <= 0x202e or 0x2066 <= ord(c) <= 0x2069]


class MemoryBound(screens.GameScreenTest):
    """Pictures at the bound on decoding, in a heroine's place: the bound
    counts the decoded picture, 4 bytes a pixel, as on Linux, so the largest
    that load on Linux load here too, at the cost of the picture, what WIC
    keeps of its own (the picture in the file's form) and the file, and
    larger ones are refused at once."""

    # Each case: depth, colour type, interlaced, side, and None for a
    # picture that loads, or the reason it is refused. RGBA takes 4 bytes a
    # pixel decoded, and WIC keeps 4 more at 8 bits and 8 more at 16.
    CASES = (
        (8, 6, False, 4096, None),
        (8, 6, True, 4096, None),
        (16, 6, False, 3344, None),
        (16, 6, True, 3344, None),
        (8, 6, False, 5792, None),
        (8, 6, False, 5793,
         "The picture is 5793 × 5793 pixels and needs 128.02 MiB to decode, more than the 128 MiB allowed."),
        (16, 6, True, 5793,
         "The picture is 5793 × 5793 pixels and needs 128.02 MiB to decode, more than the 128 MiB allowed."),
    )
    # What a load may take beyond the bound and the file's bytes.
    FEW = 8 * MEBIBYTE

    @staticmethod
    def status(pid, key):
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1]) * 1024
        raise harness.HarnessError("no %s in /proc/%d/status" % (key, pid))

    def test_pictures_at_the_bound(self):
        for depth, colour, interlaced, side, refused in self.CASES:
            name = "%d-bit RGBA %d x %d%s" % (depth, side, side, ", interlaced" if interlaced else "")
            data = pictures.one_colour(side, side, depth, colour, interlaced)
            with game_in(self, WineGame(wine.ARGS.files), picture=name) as game:
                for heroine in screens.HEROINES:
                    with open(os.path.join(game.folder, "files", heroine), "wb") as f:
                        f.write(data)
                choice = to_the_first_choice(game)
                # The wine process became the program; its peak starts afresh.
                pid = game.process.pid
                with open("/proc/%d/clear_refs" % pid, "w") as f:
                    f.write("5")
                start = self.status(pid, "VmRSS:")
                began = time.monotonic()
                game.key("Return")

                def outcome():
                    box = game.message_box()
                    if box:
                        return box
                    return "loaded" if [b.name for b in game.snapshot().buttons] == ["つぎへ"] else None
                result = harness.wait_for("the picture to load or be refused", outcome, timeout=120)
                took = time.monotonic() - began
                grew = self.status(pid, "VmHWM:") - start
                print("%s: %s in %.2f s, peak %.1f MiB above the game's %.1f MiB"
                      % (name, "loaded" if result == "loaded" else "refused", took, grew / MEBIBYTE,
                         start / MEBIBYTE), flush=True)
                if refused is None:
                    self.assertEqual(result, "loaded")
                    wics = side * side * 4 * depth // 8
                    self.assertLessEqual(grew, side * side * 4 + wics + len(data) + self.FEW)
                else:
                    self.assertNotEqual(result, "loaded")
                    self.assertTrue(result["text"].endswith(refused), result["text"])
                    self.assertLessEqual(grew, len(data) + self.FEW)
                    game.key("Return")
                    harness.wait_for("the box to close", lambda: game.message_box() is None)
                    self.assertEqual(game.snapshot().visible_state(), choice.visible_state())


class PathsAndReasons(screens.GameScreenTest):
    """The program under a path longer than MAX_PATH, a working folder that
    puts the pictures past it, and a socket in a picture's place."""

    def long_folder(self, root, length):
        """Folders inside root whose Windows path is length characters long."""
        path = root
        while len(wine.Wine.windows_path(path)) < length:
            left = length - len(wine.Wine.windows_path(path)) - 1
            path = os.path.join(path, "p" * min(200, left))
            os.mkdir(path)
        self.assertEqual(len(wine.Wine.windows_path(path)), length)
        return path

    def test_the_title_is_the_program_files_name_at_any_install_path(self):
        root = tempfile.mkdtemp(prefix="wenderlow-install-")
        self.addCleanup(shutil.rmtree, root, True)
        for length, name, title in ((284, "Wenderlow.exe", "Wenderlow"), (300, "ポコ.game.exe", "ポコ")):
            folder = self.long_folder(tempfile.mkdtemp(dir=root), length)
            game = WineGame(None)
            game.program = os.path.join(folder, name)
            shutil.copy(wine.ARGS.game, game.program)
            with game_in(self, game, folder=length, program=name):
                to_the_first_choice(game)
                focus_button(game, BUTTON_TOPS[1])
                game.key("Return")
                box = harness.wait_for("the error box", game.message_box)
                self.assertEqual(box["title"], title)

    def test_pictures_past_max_path_load_and_their_path_reads_as_it_is(self):
        root = tempfile.mkdtemp(prefix="wenderlow-deep-")
        self.addCleanup(shutil.rmtree, root, True)
        # The fresh folder's 8 letters below this make a working folder of
        # 250 characters: Z:\...\files\poko1.png is 266, past MAX_PATH's 260.
        parent = self.long_folder(root, 250 - 9)
        below = os.path.relpath(parent, tempfile.gettempdir()) + os.sep
        for files in (wine.ARGS.files, None):
            with game_in(self, WineGame(files, folder_prefix=below), pictures="there" if files else "missing") as game:
                working = wine.Wine.windows_path(game.folder)
                self.assertEqual(len(working + "\\files\\poko1.png"), 266)
                choice = to_the_first_choice(game)
                focus_button(game, BUTTON_TOPS[1])
                game.key("Return")
                if files:
                    shot = game.wait_for_change(choice, "the activity")
                    self.assertEqual([b.name for b in shot.buttons], ["つぎへ"])
                    self.assertIsNone(game.message_box())
                    self.assert_screen_shows(screens.HEROINES, shot)
                else:
                    box = harness.wait_for("the error box", game.message_box)
                    self.assertRegex(box["text"], r'^Cannot open file "%s\\files\\poko[123]\.png"\. %s$'
                                     % (re.escape(working), re.escape(MISSING)))

    def test_a_socket_in_a_pictures_place_gives_a_sentence(self):
        game = self.game = WineGame(wine.ARGS.files)
        self.addCleanup(game.stop)
        game.start()
        held = []
        for heroine in screens.HEROINES:
            path = os.path.join(game.folder, "files", heroine)
            os.remove(path)
            listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            listening.bind(path)
            held.append(listening)
        self.addCleanup(lambda: [s.close() for s in held])
        choice = to_the_first_choice(game)
        game.key("Return")
        box = harness.wait_for("the error box", game.message_box)
        # Wine has no words for the error it maps a socket to.
        self.assertRegex(box["text"], r'^Cannot open file "%s\\files\\poko[123]\.png"\. '
                         r'The system refused it \(error 433\), without saying why\.$'
                         % re.escape(wine.Wine.windows_path(game.folder)))
        game.key("Return")
        harness.wait_for("the box to close", lambda: game.message_box() is None)
        self.assertEqual(game.snapshot().visible_state(), choice.visible_state())


if __name__ == "__main__":
    if "--screen" in sys.argv:
        at = sys.argv.index("--screen")
        SCREEN = sys.argv[at + 1]
        del sys.argv[at:at + 2]
    wine.main(screen=SCREEN + "x24")
