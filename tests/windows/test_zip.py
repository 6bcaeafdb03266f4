#!/usr/bin/python3
"""The portable zip (build-windows/Wenderlow-<version>-windows.zip) under
Wine: unpacked into a folder whose name holds spaces and Japanese, the game
started there as Explorer starts it, in the program's folder, plays an
activity with a picture from the unpacked files\\."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packages  # noqa: E402
from packages import PackageTest  # noqa: E402


class UnpackedZip(PackageTest):

    def test_plays_from_a_folder_with_spaces_and_japanese(self):
        # In the test's own folder (the user's Downloads in a prefix may be
        # the real one in $HOME).
        parent = os.path.join(self.work, "ポコの ゲーム 置き場")
        os.makedirs(parent)
        # Unpacked by 7-Zip, as a player's unpacking tool would.
        done = subprocess.run(["7z", "x", "-bd", "-o" + parent, packages.portable_zip()],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(os.listdir(parent), ["Wenderlow"])
        folder = os.path.join(parent, "Wenderlow")
        self.assertEqual(sorted(os.listdir(folder)),
                         ["FONT-LICENSE.txt", "LICENSE.txt", "README.txt", "Wenderlow.exe", "files"])
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "files"))), packages.PICTURES)

        # What it prints goes to a file: a pipe would stay open as long as any
        # Wine process it started (the desktop's, say) holds it.
        output = open(os.path.join(self.work, "game-output"), "w+b")
        self.addCleanup(output.close)
        process = self.wine.spawn(self.wine.windows_path(os.path.join(folder, "Wenderlow.exe")), cwd=folder,
                                  env=self.env, stdin=subprocess.DEVNULL, stdout=output,
                                  stderr=subprocess.STDOUT)
        game = packages.AttachedGame(process).start()
        self.addCleanup(game.stop)
        self.play_to_a_heroine(game, os.path.join(folder, "files"))
        self.close_game(game)
        # It ends as a closed window ends it, and says nothing.
        self.assertEqual(process.wait(timeout=packages.harness.bound(packages.harness.TIMEOUT)), 0)
        output.seek(0)
        self.assertEqual(output.read(), b"")


if __name__ == "__main__":
    packages.main()
