#!/usr/bin/python3
"""Checks the built Debian package of the game: what Debian's own tools say
of it, what it installs where, and that apt can install it here; and that
cmake --install lays out the same files under another prefix.

    /usr/bin/python3 tests/package/check_package.py --deb build-package/wenderlow_1.0_amd64.deb \
        --version 1.0 --source . --art build/art --build build [unittest names]
"""

import argparse
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

ARGS = None
APP_ID = "org.wenderlow.Wenderlow"
DESKTOP = "usr/share/applications/%s.desktop" % APP_ID
METAINFO = "usr/share/metainfo/%s.metainfo.xml" % APP_ID
ICON_SIZES = (16, 32, 48, 64, 128, 256)
PICTURES = ("angel", "blank", "end", "poko1", "poko2", "poko3", "poko4", "poko5")
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
FONT_COPYRIGHT = "/usr/share/doc/fonts-morisawa-bizud-gothic/copyright"

# Every file the package holds, and nothing else.
EXPECTED_FILES = sorted(
    ["usr/games/wenderlow", DESKTOP, METAINFO,
     "usr/share/doc/wenderlow/changelog.gz",
     "usr/share/doc/wenderlow/copyright",
     "usr/share/doc/wenderlow/BIZUDGothic.copyright",
     "usr/share/man/man6/wenderlow.6.gz",
     "usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID]
    + ["usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in ICON_SIZES]
    + ["usr/share/games/wenderlow/files/%s.png" % p for p in PICTURES])


def run(*command):
    return subprocess.run(list(command), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=600)


def png_size(path):
    with open(path, "rb") as handle:
        head = handle.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    return struct.unpack(">II", head[16:24])


def read_desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as handle:
        parser.read_file(handle)
    return parser["Desktop Entry"]


class Unpacked(unittest.TestCase):
    """Tests that read the package's files, unpacked once into a temporary root."""

    root = None

    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(ARGS.deb):
            raise AssertionError("no package %s: build it with make package" % ARGS.deb)
        cls.root = tempfile.mkdtemp(prefix="wenderlow-deb-")
        subprocess.run(["dpkg-deb", "-x", ARGS.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.root, relative)


class Lintian(unittest.TestCase):

    def test_lintian_finds_neither_errors_nor_warnings(self):
        done = run("lintian", "--fail-on", "error,warning", "--tag-display-limit", "0", ARGS.deb)
        print(done.stdout)
        self.assertEqual(done.returncode, 0, done.stdout)
        tags = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(tags, [])


class Layout(Unpacked):

    def test_holds_exactly_the_expected_files(self):
        found = []
        for folder, _, names in os.walk(self.root):
            for name in names:
                found.append(os.path.relpath(os.path.join(folder, name), self.root))
        self.assertEqual(sorted(found), EXPECTED_FILES)

    def test_program_and_pictures_are_installed_as_built(self):
        program = self.path("usr/games/wenderlow")
        self.assertTrue(os.access(program, os.X_OK))
        for name in PICTURES:
            with open(self.path("usr/share/games/wenderlow/files/%s.png" % name), "rb") as shipped, \
                    open(os.path.join(ARGS.source, "files", name + ".png"), "rb") as committed:
                self.assertEqual(shipped.read(), committed.read(), name)

    def test_version_comes_from_cmake_project(self):
        fields = {key: run("dpkg-deb", "-f", ARGS.deb, key).stdout.strip()
                  for key in ("Package", "Version", "Architecture", "Section")}
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(fields, {"Package": "wenderlow", "Version": ARGS.version,
                                  "Architecture": arch, "Section": "games"})
        self.assertEqual(os.path.basename(ARGS.deb), "wenderlow_%s_%s.deb" % (ARGS.version, arch))
        changelog = run("dpkg-parsechangelog", "-l",
                        os.path.join(ARGS.source, "debian", "changelog"), "-S", "Version")
        self.assertEqual(changelog.stdout.strip(), ARGS.version, "debian/changelog")
        releases = ET.parse(self.path(METAINFO)).getroot().find("releases")
        self.assertEqual(releases[0].get("version"), ARGS.version, "newest release in metainfo")

    def test_copyright_files_cover_the_game_and_its_font(self):
        with open(self.path("usr/share/doc/wenderlow/copyright"), encoding="utf-8") as handle:
            copyright = handle.read()
        self.assertTrue(copyright.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("BIZUDGothic.copyright", copyright)
        with open(self.path("usr/share/doc/wenderlow/BIZUDGothic.copyright"), "rb") as handle:
            shipped = handle.read()
        with open(os.path.join(ARGS.source, "data", "BIZUDGothic.copyright"), "rb") as handle:
            kept = handle.read()
        self.assertEqual(shipped, kept)
        self.assertIn(b"SIL OPEN FONT LICENSE Version 1.1", shipped)
        # The font package the build embeds from states the same licence.
        with open(FONT_COPYRIGHT, "rb") as handle:
            self.assertEqual(handle.read(), kept, FONT_COPYRIGHT)


class MenuEntryAndIcons(Unpacked):

    def test_desktop_file_validate_is_silent(self):
        done = run("desktop-file-validate", self.path(DESKTOP))
        self.assertEqual((done.returncode, done.stdout), (0, ""))

    def test_entry_starts_the_game_where_its_pictures_are(self):
        entry = read_desktop_entry(self.path(DESKTOP))
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "Wenderlow")
        self.assertEqual(entry["Categories"], "Game;AdventureGame;")
        self.assertEqual(entry["Exec"], "/usr/games/wenderlow")
        self.assertEqual(entry["Path"], "/usr/share/games/wenderlow")
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertTrue(os.path.isdir(self.path("usr/share/games/wenderlow/files")))
        for key in ("Name[ja]", "Comment", "Comment[ja]"):
            self.assertTrue(entry.get(key), key)
        for key in ("Name[ja]", "Comment[ja]"):
            # Japanese, not a copy of the English text.
            self.assertTrue(any("\u3040" <= c <= "\u30ff" for c in entry[key]), entry[key])

    def test_icons_are_the_heart_at_every_size(self):
        for size in ICON_SIZES:
            path = self.path("usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID))
            self.assertEqual(png_size(path), (size, size), path)
        with open(self.path("usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID), "rb") as a, \
                open(os.path.join(ARGS.source, "art", "icon.svg"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        # The 32 px icon is the one the window shows, rendered the same way.
        with open(self.path("usr/share/icons/hicolor/32x32/apps/%s.png" % APP_ID), "rb") as a, \
                open(os.path.join(ARGS.art, "icon.png"), "rb") as b:
            self.assertEqual(a.read(), b.read())


class Metainfo(Unpacked):

    def test_appstreamcli_validates_it(self):
        done = run("appstreamcli", "validate", "--no-net", self.path(METAINFO))
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertNotRegex(done.stdout, r"(?m)^[EW]: ", done.stdout)

    def test_describes_the_game_in_english_and_japanese(self):
        root = ET.parse(self.path(METAINFO)).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.find("launchable").text, os.path.basename(DESKTOP))
        self.assertEqual(set(root.findtext("project_license").split(" AND ")), {"MIT", "OFL-1.1"})
        summaries = {s.get(XML_LANG): s.text for s in root.findall("summary")}
        self.assertEqual(set(summaries), {None, "ja"})
        paragraphs = root.find("description").findall("p")
        english = [p for p in paragraphs if p.get(XML_LANG) is None]
        japanese = [p for p in paragraphs if p.get(XML_LANG) == "ja"]
        self.assertEqual(len(english), len(japanese))
        self.assertTrue(english)
        # The rating lists no OARS category; the despair is told in words.
        rating = root.find("content_rating")
        self.assertEqual(rating.get("type"), "oars-1.1")
        self.assertIn("no longer wanting to live", " ".join(" ".join(p.text.split()) for p in english))
        self.assertIn("生きるのをやめたい", "".join("".join(p.text.split()) for p in japanese))


class Apt(unittest.TestCase):

    def test_apt_resolves_every_dependency(self):
        # --reinstall, so the answer is the same where the game is installed already.
        done = run("apt-get", "install", "--simulate", "--reinstall", "--no-install-recommends",
                   os.path.abspath(ARGS.deb))
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertRegex(done.stdout, r"(?m)^Inst wenderlow .*\(%s local-deb " % ARGS.version,
                         done.stdout)


class CMakeInstall(unittest.TestCase):
    """cmake --install alone, as other distributions build the game."""

    def test_lays_out_the_same_files_under_any_prefix(self):
        root = tempfile.mkdtemp(prefix="wenderlow-destdir-")
        self.addCleanup(shutil.rmtree, root, True)
        prefix = "/opt/wenderlow-%d" % os.getpid()
        done = subprocess.run(["cmake", "--install", ARGS.build, "--prefix", prefix],
                              env=dict(os.environ, DESTDIR=root), stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout)
        found = sorted(os.path.relpath(os.path.join(folder, name), root + prefix)
                       for folder, _, names in os.walk(root) for name in names)
        # What debhelper adds (changelog, Debian's copyright, compression) aside,
        # the package's files, with games/ and share/ below the prefix.
        expected = sorted(
            path[len("usr/"):].replace(".6.gz", ".6") for path in EXPECTED_FILES
            if path not in ("usr/share/doc/wenderlow/changelog.gz",
                            "usr/share/doc/wenderlow/copyright"))
        self.assertEqual(found, expected)
        entry = read_desktop_entry(os.path.join(root + prefix, DESKTOP[len("usr/"):]))
        self.assertEqual(entry["Exec"], prefix + "/games/wenderlow")
        self.assertEqual(entry["Path"], prefix + "/share/games/wenderlow")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--deb", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--art", required=True, help="the build's rendered pictures")
    parser.add_argument("--build", required=True, help="the CMake build tree")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
