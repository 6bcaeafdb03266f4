"""What the tests of the Windows packages (packaging/windows) share: the built
installer, zip and staged files; Windows paths and the registry of the
test's Wine prefix; the prefix's files and registry, to compare before and
after; the dialog reader; and the game played to its first heroine picture.

Run a script on its own with
    /usr/bin/python3 tests/windows/test_installer.py --exe-dir build-windows \
        --files files --build-art build/art --version 1.0 \
        --tool packaging/windows/package.py [unittest names]
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine  # noqa: E402
from wine import HarnessError, harness, wait_for  # noqa: E402
import screens  # noqa: E402  (tests/realwindow, put on the path by wine)
from game import WineGame  # noqa: E402

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall"
ENTRY_KEY = UNINSTALL_KEY + r"\Wenderlow"
# The eight pictures of the design, and the three that an activity shows.
PICTURES = ["angel.png", "blank.png", "end.png", "poko1.png", "poko2.png", "poko3.png",
            "poko4.png", "poko5.png"]
HEROINES = ("poko1.png", "poko2.png", "poko3.png")
CHOICES = ["たのしむ", "エンジョイ", "のんきにすごす"]
# The uninstaller's copy of itself, below %TEMP%, as a drive C: path.
NSIS_TEMP_COPY = re.compile(r"^users/[^/]+/Temp/~nsu[0-9]+\.tmp(/|/Un\.exe)?$")
# Keys Wine rewrites on its own, as devices, displays, network cards and
# services come and go (lower case): the system's hardware and services,
# but for the Session Manager, and the list of network cards.
WINE_OWN_KEYS = tuple(k.lower() for k in (
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\",
    r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\NetworkCards",
    r"HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\NetworkCards",
))
# In a user's keys: the locale, which Wine writes there from LANG as programs
# start, and the mouse settings it keeps for a session.
WINE_OWN_USER_KEYS = ("\\control panel\\international", "\\software\\wine\\temporary system parameters")
# And the code pages of the fonts it made, which it writes again when a
# program starts under another system language (its subkeys are ours).
WINE_OWN_USER_KEY_ENDS = ("\\software\\wine\\fonts",)
# Where the deletions asked for at the next start are kept.
SESSION_MANAGER = r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Session Manager"

ARGS = None


def main():
    """Takes this file's options off the command line, then runs the calling
    script's cases in a Wine and on a display of their own (wine.main)."""
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__, add_help=False)
    parser.add_argument("--version", required=True, help="the version CMake's project() gives")
    parser.add_argument("--tool", required=True, help="packaging/windows/package.py")
    ARGS, rest = parser.parse_known_args()
    sys.argv = [sys.argv[0]] + rest
    wine.main()


def built(name):
    """A file of the cross build's folder."""
    return os.path.join(wine.ARGS.exe_dir, name)


def setup_program():
    return built("Wenderlow-%s-setup.exe" % ARGS.version)


def portable_zip():
    return built("Wenderlow-%s-windows.zip" % ARGS.version)


def stage():
    return built(os.path.join("packaging", "stage"))


def japanese_locale():
    """The environment of a Japanese system. Debian ships the Japanese
    locale's source only: it is compiled once per run, into the run's
    folder, for the run's processes alone."""
    locales = os.path.join(wine.RUN_DIR, "locales")
    if not os.path.isdir(os.path.join(locales, "ja_JP.UTF-8")):
        os.makedirs(locales, exist_ok=True)
        subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8", os.path.join(locales, "ja_JP.UTF-8")],
                       check=True, timeout=harness.bound(120), stdout=subprocess.DEVNULL)
    return {"LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8", "LOCPATH": locales}


def unescape(text):
    """A string as regedit's export writes it, with \\ and \" undone."""
    return re.sub(r'\\(.)', r"\1", text)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class PackageTest(unittest.TestCase):
    """A test case in a Wine prefix of its own, which no earlier case has
    touched (wine.fresh())."""

    maxDiff = None

    def setUp(self):
        self.wine = wine.fresh()
        self.work = tempfile.mkdtemp(prefix="work-", dir=self.wine.root)
        # The environment of every Windows program the case runs: the system
        # language and code page come from it.
        self.env = {}

    def use_japanese_system(self):
        """Runs the case's programs as on a Japanese system, its ANSI code
        page 932; a first program lets Wine settle the user's locale
        settings before anything is compared."""
        self.env = japanese_locale()
        self.run_windows("cmd", ["/c", "ver"])

    # -- running programs

    def run_windows(self, program, args=(), env=None, timeout=120):
        """Runs a program to its end, its output kept: (exit code, stdout)."""
        rc, out, err = self.wine.run(program, args, env=self.env if env is None else env, timeout=timeout)
        self.assertEqual(err, "", "%s %s wrote to stderr" % (program, " ".join(args)))
        return rc, out

    def run_detached(self, program, args=(), env=None, cwd=None, timeout=120):
        """Runs a program to its end without pipes (an uninstaller's copy, or
        the game started by `start`, would hold them open); its exit code."""
        process = self.wine.spawn(program, args, env=self.env if env is None else env, cwd=cwd or self.work,
                                  stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return process.wait(harness.bound(timeout))
        except subprocess.TimeoutExpired:
            harness._stop(process)
            raise HarnessError("%s did not end within %d s" % (program, harness.bound(timeout))) from None

    def windows_environment(self, name):
        rc, out = self.run_windows("cmd", ["/c", "echo", "%" + name + "%"])
        self.assertEqual(rc, 0)
        return out.strip()

    def unix_path(self, windows_path):
        rc, out = self.run_windows("winepath", ["-u", windows_path])
        self.assertEqual(rc, 0, windows_path)
        return out.strip().rstrip("/")

    def default_folder(self):
        return self.windows_environment("LOCALAPPDATA") + r"\Programs\Wenderlow"

    def shortcut(self):
        return self.windows_environment("APPDATA") + r"\Microsoft\Windows\Start Menu\Programs\Wenderlow.lnk"

    # -- the registry

    def registry_values(self, key):
        """The values of key as {name: (type, text)} in the form `reg query`
        prints them (REG_SZ text, REG_DWORD 0x1), its subkeys' names under
        "\\keys"; None when the key is missing. Read from regedit's export,
        which is Unicode, where `reg query` prints through the console's
        code page."""
        exported = self.registry_export(key)
        if exported is None:
            return None
        full = key.replace("HKCU\\", "HKEY_CURRENT_USER\\", 1)
        values = {"\\keys": sorted(k[len(full) + 1:] for k in exported
                                    if k.lower().startswith(full.lower() + "\\") and "\\" not in k[len(full) + 1:])}
        for line in exported.get(next(k for k in exported if k.lower() == full.lower()), []):
            match = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
            if not match:
                continue
            name, data = unescape(match.group(1)), match.group(2)
            if data.startswith('"'):
                values[name] = ("REG_SZ", unescape(data[1:-1]))
            elif data.startswith("dword:"):
                values[name] = ("REG_DWORD", "0x%x" % int(data[6:], 16))
            else:
                values[name] = ("other", data)
        return values

    def registry_export(self, key=None):
        """The registry, or the key and what is below it, as regedit exports
        it: {key: [value lines]}, each value's continued lines joined; None
        when the key is missing."""
        path = os.path.join(self.work, "registry-%d.reg" % len(os.listdir(self.work)))
        if key:
            rc, out = self.run_windows("reg", ["export", key, self.wine.windows_path(path), "/y"])
            # Its message is in the system's language.
            if rc == 1 and not os.path.exists(path):
                return None
        else:
            rc, out = self.run_windows("regedit", ["/E", self.wine.windows_path(path)])
        self.assertEqual((rc, out), (0, ""))
        with open(path, "rb") as f:
            text = f.read().decode("utf-16")
        keys, key, pending = {}, None, ""
        for line in text.splitlines():
            if pending:
                line, pending = pending + line.strip(), ""
            if line.endswith("\\") and key is not None:
                pending = line[:-1]
            elif line.startswith("[") and line.endswith("]"):
                key = line[1:-1]
                keys[key] = []
            elif line and key is not None:
                keys[key].append(line)
        return keys

    # -- the prefix's state

    def prefix_state(self, whole_registry=False):
        """Every file and folder of drive C:, and the registry: the current
        user's keys and the Session Manager's (where deletions at the next
        start are asked for), or the whole of it (which takes seconds more
        to export)."""
        drive = os.path.join(self.wine.prefix, "drive_c")
        tree = set()
        for root, dirs, files in os.walk(drive):
            for name in dirs:
                tree.add(os.path.relpath(os.path.join(root, name), drive) + "/")
            for name in files:
                tree.add(os.path.relpath(os.path.join(root, name), drive))
        if whole_registry:
            return tree, self.registry_export()
        registry = self.registry_export("HKCU")
        registry.update(self.registry_export(SESSION_MANAGER))
        return tree, registry

    def assert_nothing_left(self, before, after, where=""):
        """after holds what before holds, and nothing more.

        The uninstaller's copy in %TEMP% (~nsuN.tmp\\Un.exe) is allowed: it
        returns early so that it can delete the real uninstaller, and asks
        for itself to be deleted at the next start of the system
        (PendingFileRenameOperations), which Wine never does. The keys that
        Wine itself rewrites (WINE_OWN_KEYS, WINE_OWN_USER_KEYS) are left
        out."""
        (files_before, registry_before), (files_after, registry_after) = before, after
        left = sorted(p for p in files_after - files_before if not NSIS_TEMP_COPY.match(p))
        self.assertEqual(left, [], "%s left behind" % where)
        self.assertEqual(sorted(files_before - files_after), [], "%s removed" % where)
        registry_before = {k: list(v) for k, v in registry_before.items()}
        registry_after = {k: list(v) for k, v in registry_after.items()}
        for registry in (registry_before, registry_after):
            for key in [k for k in registry if (k.lower().startswith(WINE_OWN_KEYS) and k != SESSION_MANAGER)
                        or any(part in k.lower() for part in WINE_OWN_USER_KEYS)
                        or k.lower().endswith(WINE_OWN_USER_KEY_ENDS)]:
                del registry[key]
        pending_before = self.pop_pending_deletions(registry_before)
        pending_after = self.pop_pending_deletions(registry_after)
        self.assertEqual([p for p in pending_after if p not in pending_before and not NSIS_TEMP_COPY.match(p)],
                         [], "%s asks for deletions at the next start" % where)
        changed = []
        for key in sorted(set(registry_before) | set(registry_after)):
            old, new = registry_before.get(key), registry_after.get(key)
            if old != new:
                changed.append("[%s]\n  before: %s\n  after:  %s" % (key, old, new))
        self.assertEqual(changed, [], "%s changed the registry:\n%s" % (where, "\n".join(changed)))

    @staticmethod
    def pop_pending_deletions(registry):
        """Takes PendingFileRenameOperations out of the exported registry:
        the paths it names, as drive C: relative paths ("users/...")."""
        values = registry.get(SESSION_MANAGER, [])
        for value in values:
            if value.startswith('"PendingFileRenameOperations"=hex(7):'):
                values.remove(value)
                data = bytes(int(b, 16) for b in value.split(":", 1)[1].split(",") if b)
                names = [n for n in data.decode("utf-16-le").split("\0") if n]
                return [n.split("C:\\", 1)[-1].replace("\\", "/") for n in names]
        return []

    def assert_laid_out(self, unix_folder):
        """The installed folder holds the game, its pictures, the licences and
        the uninstaller, and nothing else; the program and the pictures are
        the built ones, byte for byte."""
        found = sorted(os.path.relpath(os.path.join(root, name), unix_folder)
                       for root, _, files in os.walk(unix_folder) for name in files)
        self.assertEqual(found, sorted(["FONT-LICENSE.txt", "LICENSE.txt", "Wenderlow.exe", "uninstall.exe"]
                                       + ["files/" + p for p in PICTURES]))
        self.assertEqual(read_bytes(os.path.join(unix_folder, "Wenderlow.exe")), read_bytes(built("Wenderlow.exe")),
                         "the installed program is the built one")
        for picture in PICTURES:
            self.assertEqual(read_bytes(os.path.join(unix_folder, "files", picture)),
                             read_bytes(os.path.join(wine.ARGS.files, picture)), picture)
        licence = read_bytes(os.path.join(unix_folder, "LICENSE.txt")).decode("ascii")
        self.assertIn("Copyright 2026 The Wenderlow developers\r\n", licence)
        self.assertIn("Permission is hereby granted, free of charge,", licence)
        font = read_bytes(os.path.join(unix_folder, "FONT-LICENSE.txt")).decode("ascii")
        self.assertIn("Copyright 2022 The BIZ UDGothic Project Authors\r\n", font)
        self.assertIn("SIL OPEN FONT LICENSE Version 1.1", font)
        self.assertNotIn("\n", font.replace("\r\n", ""), "Windows line ends")

    # -- dialogs of other programs

    def dialogs(self, env=None):
        """The dialog windows on the desktop (tests/windows/dialog_probe)."""
        rc, out = self.run_windows(built(os.path.join("tests", "windows", "dialog_probe.exe")), ["list"], env=env)
        self.assertEqual(rc, 0, out)
        return json.loads(out)["dialogs"]

    def wait_for_dialog(self, what, condition, env=None, timeout=harness.TIMEOUT):
        return wait_for(what, lambda: next((d for d in self.dialogs(env) if condition(d)), None), timeout)

    def press(self, dialog, button_id):
        rc, out = self.run_windows(built(os.path.join("tests", "windows", "dialog_probe.exe")),
                                   ["press", str(dialog["hwnd"]), str(button_id)])
        self.assertEqual((rc, json.loads(out)), (0, {"posted": True}))

    # -- the game

    def close_game(self, game):
        """Closes the game's window as the system would at log-off
        (WM_CLOSE), and waits for it to go."""
        self.run_windows("taskkill", ["/im", "Wenderlow.exe"])

        def gone():
            try:
                game.probe.request("find", 0)
            except HarnessError:
                return True
            return False
        wait_for("the game's window to close", gone)

    def play_to_a_heroine(self, game, files_folder):
        """The game, just started: it shows its title; the title click, four
        story steps and the choice, clicked as a player does; a choice; then
        the screen shows one of the heroine pictures of files_folder."""
        window = game.window()
        self.assertEqual((window["caption"], window["width"], window["height"]), ("Wenderlow", 560, 380))
        title = harness.RgbPicture.from_file(os.path.join(wine.ARGS.build_art, "title.png"))
        self.wait_for_screen(game, "the title picture", [title], [])

        before = game.snapshot()
        game.click(100, 100)
        shot = game.wait_for_change(before, "the title click")
        for step in range(1, 6):
            before = shot
            game.click(*screens.button_centre(screens.BUTTON_TOPS[0]))
            shot = game.wait_for_change(before, "story step %d" % step if step < 5 else "the choice")
        self.assertEqual([b.name for b in shot.buttons], CHOICES)

        before = shot
        game.click(*screens.button_centre(screens.BUTTON_TOPS[1]))
        shot = game.wait_until("the activity", lambda s: [b.name for b in s.buttons] == ["つぎへ"])
        heroines = [harness.RgbPicture.from_file(os.path.join(files_folder, name)) for name in HEROINES]
        self.wait_for_screen(game, "a heroine from %s" % files_folder, heroines, screens.masks(shot))

    def wait_for_screen(self, game, what, pictures, masks, timeout=harness.TIMEOUT):
        """Waits for the window to show one of the pictures outside the masked
        boxes, pixel for pixel."""
        seen = {}

        def shows():
            shot = game.settled_screenshot()
            seen["shot"] = shot
            for i, picture in enumerate(pictures):
                compared, differing, _, first = harness.compare_outside(shot, picture, masks)
                if compared and not differing:
                    return True
                seen[i] = "%d of %d pixels differ, first %r" % (differing, compared, first)
            return False

        try:
            wait_for("the screen to show %s" % what, shows, timeout)
        except HarnessError:
            if wine.ARGS.shots and "shot" in seen:
                seen["shot"].save_png(os.path.join(wine.ARGS.shots, "%s.png" % self.id()))
            self.fail("the screen never showed %s: %s" % (what, {k: v for k, v in seen.items() if k != "shot"}))


class AttachedGame(WineGame):
    """A Wenderlow.exe started some other way (from its shortcut, or in its
    folder as Explorer starts it), watched as WineGame watches the one it
    starts: the probe beside it, input through the X server."""

    def __init__(self, process=None):
        super().__init__()
        # The process, where the test started it; `start` on a shortcut
        # hands over none.
        self.process = process

    def start(self, timeout=harness.TIMEOUT):
        return self.attach(timeout)

    def assert_running(self):
        if self.process is not None:
            super().assert_running()
