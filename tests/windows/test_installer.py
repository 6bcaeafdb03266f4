#!/usr/bin/python3
"""The installer (build-windows/Wenderlow-<version>-setup.exe) under Wine,
as one user without administrator rights: what a silent install lays out,
its shortcut and its entry in Apps & features, the game started from the
shortcut, the uninstall; an upgrade from an earlier version; and both the
installer and the uninstaller waiting while the game runs, in English and
in Japanese."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packages  # noqa: E402
from packages import ENTRY_KEY, UNINSTALL_KEY, PackageTest, wait_for  # noqa: E402

PUBLISHER = "The Wenderlow developers"


def lnk_fields(path, codepage):
    """The fields lnkinfo (liblnk-utils) reads from a shortcut, its ANSI
    strings read in codepage."""
    done = subprocess.run(["lnkinfo", "-c", codepage, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=60, check=True)
    fields = {}
    for line in done.stdout.splitlines():
        if ":" in line and line.startswith("\t") and not line.startswith("\t\t"):
            name, value = line.strip().split(":", 1)
            fields.setdefault(name.strip(), value.strip())
    return fields


class InstalledGame(PackageTest):

    def install(self, program, folder=None, version=None):
        """A silent install, into folder when given (/D=, the folder page's
        choice); checks the exit code and, for version, the entry."""
        args = ["/S"] + (["/D=" + folder] if folder else [])
        self.assertEqual(self.run_detached(program, args), 0, "%s %s" % (program, args))
        # The entry is the installer's last step. Once in a full run, `reg
        # export` right after the installer's exit did not find it (Wine's
        # registry, under other cases' programs); it is waited for.
        entry = wait_for("the installer's entry in Apps & features", lambda: self.registry_values(ENTRY_KEY))
        if version:
            self.assertEqual(entry["DisplayVersion"], ("REG_SZ", version))

    def uninstall(self, folder):
        """Runs the uninstaller the way Apps & features does for scripted use,
        by the entry's QuietUninstallString; it hands itself to a copy in
        %TEMP% and returns early, so the folder is waited for."""
        command = self.registry_values(ENTRY_KEY)["QuietUninstallString"][1]
        program, _, args = command[1:].partition('" ')
        self.assertEqual(program, folder + r"\uninstall.exe")
        self.assertEqual(self.run_detached(program, args.split()), 0)
        unix_folder = self.unix_path(folder)
        wait_for("%s to go" % folder, lambda: not os.path.exists(unix_folder))
        self.wait_for_uninstaller_copy()

    def wait_for_uninstaller_copy(self):
        """The uninstaller's copy goes on after the folder has gone (with the
        folders above it that the installer made); it has ended once its
        working files in %TEMP% (nsXXXX.tmp) are gone."""
        temp = self.unix_path(self.windows_environment("TEMP"))
        wait_for("the uninstaller's copy to end",
                 lambda: not [n for n in os.listdir(temp) if n.startswith("ns") and n.endswith(".tmp")])

    def play_from_the_shortcut(self, folder):
        """Started from the Start menu, from a folder without files\\: the
        shortcut's working folder is where the pictures come from."""
        self.assertEqual(self.run_detached("start", [self.shortcut()], cwd=self.work), 0)
        game = packages.AttachedGame().start()
        self.addCleanup(game.stop)
        self.play_to_a_heroine(game, os.path.join(self.unix_path(folder), "files"))
        self.close_game(game)

    def uninstall_in_place(self, folder):
        """Runs the uninstaller in its folder (_?=), so that it returns when
        done and leaves itself behind; then removes it as an upgrade does."""
        self.assertEqual(self.run_detached(folder + r"\uninstall.exe", ["/S", "_?=" + folder]), 0)
        os.remove(os.path.join(self.unix_path(folder), "uninstall.exe"))

    def assert_entry(self, folder, version, made, made_list):
        """The entry in Apps & features. made is the outermost folder the
        installer had to make, made_list whether it had to make the user's
        Apps & features list: the uninstaller removes them again."""
        values = self.registry_values(ENTRY_KEY)
        self.assertIsNotNone(values, "no entry in Apps & features")
        unix_folder = self.unix_path(folder)
        size = sum(os.path.getsize(os.path.join(root, name))
                   for root, _, files in os.walk(unix_folder) for name in files)
        kind, estimated = values.pop("EstimatedSize")
        self.assertEqual(kind, "REG_DWORD")
        # In KB, as the folder was measured before the entry was written.
        self.assertLessEqual(abs(int(estimated, 16) - size // 1024), 1, "EstimatedSize %s for %d bytes"
                             % (estimated, size))
        self.assertEqual(values, {
            "DisplayName": ("REG_SZ", "Wenderlow"),
            "DisplayIcon": ("REG_SZ", folder + r"\Wenderlow.exe,0"),
            "DisplayVersion": ("REG_SZ", version),
            "Publisher": ("REG_SZ", PUBLISHER),
            "UninstallString": ("REG_SZ", '"%s\\uninstall.exe"' % folder),
            "QuietUninstallString": ("REG_SZ", '"%s\\uninstall.exe" /S' % folder),
            "InstallLocation": ("REG_SZ", folder),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
            "MadeFolder": ("REG_SZ", made),
            "MadeList": ("REG_DWORD", "0x1" if made_list else "0x0"),
            "\\keys": [],
        })
        # One entry of ours among whatever else is installed.
        entries = self.registry_values(UNINSTALL_KEY)["\\keys"]
        self.assertEqual([e for e in entries if "wenderlow" in e.lower()], ["Wenderlow"])

    def assert_shortcut(self, folder):
        shortcut = self.unix_path(self.shortcut())
        self.assertTrue(os.path.isfile(shortcut), "no Start-menu shortcut")
        # Wine writes the target's names in the system's ANSI code page.
        fields = lnk_fields(shortcut, "windows-932" if self.env else "windows-1252")
        self.assertEqual(fields["Local path"], folder + r"\Wenderlow.exe")
        self.assertEqual(fields["Working directory"], folder)
        self.assertEqual(fields["Command line arguments"], "")
        self.assertEqual(fields["Icon location"], folder + r"\Wenderlow.exe")
        start_menu = os.path.dirname(shortcut)
        self.assertEqual([n for n in os.listdir(start_menu) if "wenderlow" in n.lower()], ["Wenderlow.lnk"])


class InstallAndUninstall(InstalledGame):

    def test_silent_install_lays_out_starts_from_its_shortcut_and_uninstalls_cleanly(self):
        before = self.prefix_state(whole_registry=True)
        folder = self.default_folder()
        # A new prefix has no %LOCALAPPDATA%\Programs: the installer makes it.
        programs = folder.rsplit("\\", 1)[0]
        self.assertFalse(os.path.exists(self.unix_path(programs)))
        self.assertIsNone(self.registry_values(UNINSTALL_KEY), "a new prefix lists no programs")
        self.install(packages.setup_program())

        unix_folder = self.unix_path(folder)
        self.assert_laid_out(unix_folder)
        self.assert_shortcut(folder)
        self.assert_entry(folder, packages.ARGS.version, made=programs, made_list=True)

        self.play_from_the_shortcut(folder)

        self.uninstall(folder)
        self.assertFalse(os.path.exists(self.unix_path(self.shortcut())))
        self.assertIsNone(self.registry_values(ENTRY_KEY))
        self.assertIsNone(self.registry_values(UNINSTALL_KEY), "the list the installer made")
        self.assert_nothing_left(before, self.prefix_state(whole_registry=True), "the uninstall")

    def test_uninstall_keeps_what_was_there_before(self):
        # Another program's entry, so the list exists; an empty folder chosen
        # on the folder page; and, later, a file of the player's in it.
        other = UNINSTALL_KEY + r"\AnotherGame"
        self.assertEqual(self.run_windows("reg", ["add", other, "/v", "DisplayName", "/d", "Another game",
                                                  "/f"])[0], 0)
        made_list = self.registry_values(UNINSTALL_KEY) is None
        self.addCleanup(self.run_windows, "reg", ["delete", UNINSTALL_KEY if made_list else other, "/f"])
        folder = r"C:\Games"
        os.makedirs(self.unix_path(folder))
        self.addCleanup(shutil.rmtree, self.unix_path(folder), True)
        before = self.prefix_state()
        self.install(packages.setup_program(), folder)
        self.assert_entry(folder, packages.ARGS.version, made="", made_list=False)
        notes = os.path.join(self.unix_path(folder), "files", "my notes.txt")
        with open(notes, "w") as f:
            f.write("mine\n")

        self.uninstall_in_place(folder)
        self.assertEqual(sorted(os.listdir(self.unix_path(folder))), ["files"])
        self.assertEqual(os.listdir(self.unix_path(folder + r"\files")), ["my notes.txt"])
        # Kept with the folder that holds it; once the player removes it,
        # the prefix is as it was.
        os.remove(notes)
        os.rmdir(os.path.dirname(notes))
        self.assertEqual(self.registry_values(other)["DisplayName"], ("REG_SZ", "Another game"))
        self.assert_nothing_left(before, self.prefix_state(), "the uninstall")


class Upgrade(InstalledGame):
    """On a Japanese system, where a folder may well have a Japanese name:
    Wine writes a shortcut's target in the ANSI code page, which under
    another language has no Japanese characters (Windows writes Unicode)."""

    def setUp(self):
        super().setUp()
        self.use_japanese_system()
        # The same game and script, numbered lower.
        self.earlier = os.path.join(self.work, "Wenderlow-0.9-setup.exe")
        done = subprocess.run(
            [sys.executable, packages.ARGS.tool, "installer", "--stage", packages.stage(),
             "--script", os.path.join(os.path.dirname(packages.ARGS.tool), "Wenderlow.nsi"),
             "--version", "0.9", "--output", self.earlier],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_newer_version_replaces_the_earlier_one(self):
        default = self.default_folder()
        # (the earlier version's /D= or None, the newer one's, where the newer
        # one ends and the folder its installer makes)
        rows = [
            ("over it, where it is", r"C:\Games\Wenderlow", None, r"C:\Games\Wenderlow", r"C:\Games"),
            ("into another folder", None, "C:\\ゲーム\\Wenderlow", "C:\\ゲーム\\Wenderlow", "C:\\ゲーム"),
        ]
        for name, earlier_choice, newer_choice, newer_folder, newer_made in rows:
            with self.subTest(name):
                before = self.prefix_state()
                # Made by the earlier installer, removed by its uninstaller
                # before the newer one makes it again.
                made_list = self.registry_values(UNINSTALL_KEY) is None
                earlier_folder = earlier_choice or default
                self.install(self.earlier, earlier_choice, version="0.9")
                self.assert_entry(earlier_folder, "0.9", made=earlier_folder.rsplit("\\", 1)[0],
                                  made_list=made_list)

                self.install(packages.setup_program(), newer_choice, version=packages.ARGS.version)
                self.assert_entry(newer_folder, packages.ARGS.version, made=newer_made, made_list=made_list)
                self.assert_laid_out(self.unix_path(newer_folder))
                self.assert_shortcut(newer_folder)
                self.play_from_the_shortcut(newer_folder)
                if earlier_folder != newer_folder:
                    self.assertFalse(os.path.exists(self.unix_path(earlier_folder)), "the earlier copy is gone")
                    self.assertFalse(os.path.exists(self.unix_path(earlier_folder.rsplit("\\", 1)[0])),
                                     "and the folder its installer made")

                self.uninstall(newer_folder)
                self.assert_nothing_left(before, self.prefix_state(), "%s, then the uninstall" % name)


class GameRunning(InstalledGame):

    def setUp(self):
        super().setUp()
        self.start_game()

    def start_game(self):
        """The built game, in a folder of its own; waits for its window."""
        self.game = packages.WineGame().start()
        self.addCleanup(self.game.stop)

    def test_silent_installer_and_uninstaller_give_up(self):
        before = self.prefix_state()
        # NSIS's exit code for a script that aborts.
        self.assertEqual(self.run_detached(packages.setup_program(), ["/S"]), 2)
        self.assert_nothing_left(before, self.prefix_state(), "the refused install")

        # Installed while the game is closed, the uninstaller then refuses.
        folder = self.default_folder()
        self.close_game(self.game)
        self.install(packages.setup_program())
        installed = self.prefix_state()
        self.start_game()
        # In place (_?=), so that its exit code is the uninstall's own.
        self.assertEqual(self.run_detached(folder + r"\uninstall.exe", ["/S", "_?=" + folder]), 2)
        self.assert_nothing_left(installed, self.prefix_state(), "the refused uninstall")
        self.close_game(self.game)
        self.uninstall(folder)
        self.assert_nothing_left(before, self.prefix_state(), "the uninstall")

    def test_installer_says_so_and_goes_on_once_the_game_is_closed(self):
        japanese = packages.japanese_locale()
        # (system language, environment, box title, box text, Retry, licence page title)
        rows = [
            ("English", {}, "Wenderlow Setup",
             "Wenderlow is running. Close the game, then press Retry.", "&Retry", "License Agreement"),
            ("Japanese", japanese, "Wenderlow セットアップ",
             "Wenderlow が起動しています。ゲームを終了してから「再試行」を押してください。", "再試行(&R)",
             "使用許諾契約"),
        ]
        for language, env, title, text, retry, licence_title in rows:
            with self.subTest(language):
                before = self.prefix_state()
                setup = self.wine.spawn(packages.setup_program(), env=env, cwd=self.work,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
                self.addCleanup(packages.harness._stop, setup)
                box = self.wait_for_running_box(setup, title, text)
                buttons = [(c["text"], c["id"]) for c in box["children"] if c["class"] == "Button"]
                self.assertEqual(buttons[0], (retry, 4))
                self.assertEqual(len(buttons), 2)

                # Retried while the game still runs: asked again.
                self.press(box, 4)
                wait_for("the box to close", lambda: all(d["hwnd"] != box["hwnd"] for d in self.dialogs()))
                box = self.wait_for_running_box(setup, title, text)
                self.close_game(self.game)
                self.press(box, 4)
                page = self.wait_for_dialog(
                    "the licence page", lambda d: d["pid"] and any(c["text"] == licence_title
                                                                   for c in d["children"]))
                # NSIS puts the page's caption, a space here, after its own.
                self.assertEqual(page["title"], title + " ")

                # Cancelled at the first page: nothing was installed.
                cancel = next(c["id"] for c in page["children"] if c["class"] == "Button" and c["id"] == 2)
                self.press(page, cancel)
                confirm = self.wait_for_dialog("the question whether to quit",
                                               lambda d: d["hwnd"] != page["hwnd"] and d["title"] == title)
                self.press(confirm, 6)  # IDYES
                self.assertEqual(setup.wait(packages.harness.bound(packages.harness.TIMEOUT)), 1,
                                 "NSIS's exit code for a cancelled install")
                self.assert_nothing_left(before, self.prefix_state(), "the cancelled install")
                self.start_game()

    def test_uninstaller_says_so(self):
        before = self.prefix_state()
        folder = self.default_folder()
        self.close_game(self.game)
        self.install(packages.setup_program())
        installed = self.prefix_state()
        self.start_game()
        # As Apps & features starts it: its copy in %TEMP% asks.
        program = self.registry_values(ENTRY_KEY)["UninstallString"][1].strip('"')
        self.assertEqual(self.run_detached(program), 0)
        box = self.wait_for_running_box(None, "Wenderlow Uninstall",
                                        "Wenderlow is running. Close the game, then press Retry.")
        self.press(box, 2)  # IDCANCEL
        wait_for("the box to go", lambda: not self.dialogs())
        self.wait_for_uninstaller_copy()
        self.assert_nothing_left(installed, self.prefix_state(), "the cancelled uninstall")
        self.close_game(self.game)
        self.uninstall(folder)
        self.assert_nothing_left(before, self.prefix_state(), "the uninstall")

    def wait_for_running_box(self, setup, title, text):
        def box(dialog):
            texts = [c["text"] for c in dialog["children"] if c["class"] == "Static" and c["text"]]
            return dialog["title"] == title and texts == [text]
        return self.wait_for_dialog("the box saying the game runs", box)


if __name__ == "__main__":
    packages.main()
