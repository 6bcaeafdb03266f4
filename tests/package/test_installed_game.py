#!/usr/bin/python3
"""The game as its package installs it: unpacked into a temporary root, then
started the way a desktop starts it from the menu entry, with the entry's
Exec and Path moved into that root.

    /usr/bin/python3 tests/package/test_installed_game.py --deb build-package/wenderlow_1.0_amd64.deb \
        --art build/art [unittest names]
or, where the package is installed, with --root / in place of --deb.
"""

import argparse
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realwindow"))
import harness  # noqa: E402
from check_package import DESKTOP, read_desktop_entry  # noqa: E402

ARGS = None
HEROINES = ("poko1.png", "poko2.png", "poko3.png")
CHOICE_CAPTIONS = ["たのしむ", "エンジョイ", "のんきにすごす"]
# Where text and the one button after an activity may cover the picture.
TEXT_BOXES = [(0, 0, 200, 60), (24, 280, 400, 380), (430, 240, 560, 350), (400, 24, 560, 89)]


def rebased(root, path):
    return os.path.join(root, path.lstrip("/")) if os.path.isabs(path) else path


class InstalledGame(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if ARGS.root:
            cls.root, cls.unpacked = ARGS.root, False
        else:
            cls.root, cls.unpacked = tempfile.mkdtemp(prefix="wenderlow-root-"), True
            subprocess.run(["dpkg-deb", "-x", ARGS.deb, cls.root], check=True)
        entry = read_desktop_entry(os.path.join(cls.root, DESKTOP))
        # Exec is a command line; the field codes (%f, %U...) stand for files
        # to open, and the game takes none.
        command = [word for word in shlex.split(entry["Exec"]) if not re.fullmatch(r"%.", word)]
        if len(command) != 1:
            raise AssertionError("the game takes no arguments: Exec=%s" % entry["Exec"])
        cls.program = rebased(cls.root, command[0])
        cls.working_folder = rebased(cls.root, entry["Path"])
        cls.empty_folder = tempfile.mkdtemp(prefix="wenderlow-nofiles-")

    @classmethod
    def tearDownClass(cls):
        if cls.unpacked:
            shutil.rmtree(cls.root, ignore_errors=True)
        shutil.rmtree(cls.empty_folder, ignore_errors=True)

    def start(self, cwd):
        game = harness.Game(self.program, cwd=cwd)
        self.addCleanup(game.stop)
        return game.start()

    def press(self, game, x, y, what):
        before = game.snapshot()
        game.click(x, y)
        return game.wait_for_change(before, what)

    def reach_the_first_choice(self, game):
        self.press(game, 100, 100, "the title click")
        for step in range(5):  # four story steps, then the choice opens
            shot = self.press(game, 472, 56, "press %d of つぎへ" % (step + 1))
        self.assertEqual([b.name for b in shot.buttons], CHOICE_CAPTIONS)

    def test_menu_entry_shows_the_title_and_an_activity_shows_a_packaged_picture(self):
        game = self.start(self.working_folder)
        # The title picture, embedded in the program, covers the whole window.
        title = harness.RgbPicture.from_file(os.path.join(ARGS.art, "title.png"))
        shown = game.settled_screenshot()
        compared, differing, _, first = harness.compare_outside(shown, title, [])
        self.assertEqual((compared, differing), (560 * 380, 0), first)

        self.reach_the_first_choice(game)
        self.press(game, 472, 128, "the activity エンジョイ")
        pictures = {name: harness.RgbPicture.from_file(
            os.path.join(self.working_folder, "files", name)) for name in HEROINES}

        def heroine_shown():
            screen = game.settled_screenshot()
            return [name for name, picture in pictures.items()
                    if harness.compare_outside(screen, picture, TEXT_BOXES)[1] == 0]

        matching = harness.wait_for("a heroine from the package's files/", heroine_shown, 15)
        self.assertTrue(set(matching) <= set(HEROINES))
        self.assertIsNone(game.error_box())

    def test_started_away_from_its_pictures_the_box_is_titled_wenderlow(self):
        game = self.start(self.empty_folder)
        self.reach_the_first_choice(game)
        game.click(472, 128)
        box = harness.wait_for("the error box", game.error_box)
        # The running file's name up to its first dot.
        self.assertEqual(box.title, "wenderlow")
        self.assertRegex(box.texts[0], r'^Cannot open file "%s/files/poko[123]\.png"\. '
                         r'No such file or directory\.$' % re.escape(os.path.realpath(self.empty_folder)))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--deb")
    parser.add_argument("--root", help="a root where the package is installed already, such "
                                       "as /, to check instead of unpacking --deb")
    parser.add_argument("--art", required=True, help="the build's rendered pictures")
    ARGS, rest = parser.parse_known_args()
    if not ARGS.root and not (ARGS.deb and os.path.isfile(ARGS.deb)):
        parser.error("no package %s: build it with make package" % ARGS.deb)
    harness.run_inside_own_session_bus()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    display = harness.Display()
    try:
        display.start()
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
        ok = program.result.wasSuccessful()
    finally:
        display.stop()
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
