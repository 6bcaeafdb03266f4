#!/usr/bin/python3
"""The Windows packages as built, without Wine: the installer script gives
no warning; both packages come out byte for byte the same when built again
from the same files, under another time zone and umask; and the zip holds
one folder, in a fixed order, every entry dated the release's date and its
name marked as UTF-8.

    /usr/bin/python3 tests/windows/check_packages.py --exe-dir build-windows \
        --files files --version 1.0 --tool packaging/windows/package.py [unittest names]
"""

import argparse
import email.utils
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

ARGS = None
# In a zip entry's general purpose flags: the name is UTF-8.
UTF8_NAMES = 0x800


def built(name):
    return os.path.join(ARGS.exe_dir, name)


def setup_program():
    return built("Wenderlow-%s-setup.exe" % ARGS.version)


def portable_zip():
    return built("Wenderlow-%s-windows.zip" % ARGS.version)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def package(*args, env=None, umask=None):
    """Runs packaging/windows/package.py; its output on failure."""
    def set_umask():
        os.umask(umask)
    done = subprocess.run([sys.executable, ARGS.tool] + list(args), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=300, env=env,
                          preexec_fn=set_umask if umask is not None else None)
    return done.returncode, done.stdout


class InstallerScript(unittest.TestCase):

    def test_makensis_gives_no_warning(self):
        with tempfile.TemporaryDirectory() as work:
            done = subprocess.run(
                ["makensis", "-V4", "-WX", "-INPUTCHARSET", "UTF8", "-DVERSION=" + ARGS.version,
                 "-DVERSION4=" + ".".join((ARGS.version.split(".") + ["0"] * 4)[:4]),
                 "-DSTAGE=" + built(os.path.join("packaging", "stage")),
                 "-DOUTFILE=" + os.path.join(work, os.path.basename(setup_program())),
                 os.path.join(os.path.dirname(ARGS.tool), "Wenderlow.nsi")],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
        # -WX makes any warning an error; NSIS numbers its warnings.
        self.assertEqual(done.returncode, 0, done.stdout[-3000:])
        self.assertEqual(re.findall(r"^.*warning \d+:.*$|^\d+ warnings?:$", done.stdout, re.MULTILINE), [])


class SameBytes(unittest.TestCase):

    def test_both_packages_repeat_from_new_copies_under_another_zone_and_umask(self):
        """Laid out again from the same sources, into files dated now, and
        packed in another time zone with other modes: the same bytes."""
        env = dict(os.environ, TZ="Pacific/Kiritimati", LC_ALL="C.UTF-8")
        source = ARGS.source
        with tempfile.TemporaryDirectory() as work:
            stage = os.path.join(work, "stage")
            pictures = sorted(os.path.join(ARGS.files, n) for n in os.listdir(ARGS.files) if n.endswith(".png"))
            rc, out = package("stage", "--exe", built("Wenderlow.exe"),
                              "--icon", built(os.path.join("backends", "win32", "Wenderlow.ico")),
                              "--copyright", os.path.join(source, "debian", "copyright"),
                              "--font-copyright", ARGS.font_copyright,
                              "--readme", os.path.join(source, "packaging", "windows", "README.txt"),
                              "--out", stage, *pictures, env=env, umask=0o077)
            self.assertEqual(rc, 0, out)
            setup = os.path.join(work, os.path.basename(setup_program()))
            rc, out = package("installer", "--stage", stage, "--version", ARGS.version, "--output", setup,
                              "--script", os.path.join(source, "packaging", "windows", "Wenderlow.nsi"),
                              env=env, umask=0o002)
            self.assertEqual(rc, 0, out)
            zipped = os.path.join(work, os.path.basename(portable_zip()))
            rc, out = package("zip", "--stage", stage, "--output", zipped,
                              "--changelog", os.path.join(source, "debian", "changelog"), env=env, umask=0o002)
            self.assertEqual(rc, 0, out)
            self.assertEqual(read_bytes(setup), read_bytes(setup_program()), "the installer")
            self.assertEqual(read_bytes(zipped), read_bytes(portable_zip()), "the zip")


class PortableZip(unittest.TestCase):

    def setUp(self):
        self.archive = zipfile.ZipFile(portable_zip())
        self.addCleanup(self.archive.close)

    def test_one_folder_in_byte_order(self):
        self.assertEqual([e.filename for e in self.archive.infolist()], [
            "Wenderlow/",
            "Wenderlow/FONT-LICENSE.txt",
            "Wenderlow/LICENSE.txt",
            "Wenderlow/README.txt",
            "Wenderlow/Wenderlow.exe",
            "Wenderlow/files/",
            "Wenderlow/files/angel.png",
            "Wenderlow/files/blank.png",
            "Wenderlow/files/end.png",
            "Wenderlow/files/poko1.png",
            "Wenderlow/files/poko2.png",
            "Wenderlow/files/poko3.png",
            "Wenderlow/files/poko4.png",
            "Wenderlow/files/poko5.png",
        ])
        self.assertIsNone(self.archive.testzip())

    def test_every_entry_is_dated_the_release_and_named_in_utf8(self):
        with open(os.path.join(ARGS.source, "debian", "changelog"), encoding="utf-8") as f:
            trailer = next(line for line in f if line.startswith(" -- "))
        release = email.utils.parsedate_to_datetime(trailer.split(">", 1)[1].strip())
        for entry in self.archive.infolist():
            with self.subTest(entry.filename):
                self.assertEqual(entry.date_time, release.utctimetuple()[:6])
                self.assertTrue(entry.flag_bits & UTF8_NAMES, "flags 0x%x" % entry.flag_bits)
                # Windows attributes, none of the build machine's modes or times.
                self.assertEqual(entry.create_system, 0)
                self.assertEqual(entry.external_attr, 0x10 if entry.is_dir() else 0x20)
                self.assertEqual(entry.extra, b"")

    def test_holds_the_built_program_and_pictures(self):
        self.assertEqual(self.archive.read("Wenderlow/Wenderlow.exe"), read_bytes(built("Wenderlow.exe")))
        for name in os.listdir(ARGS.files):
            if name.endswith(".png"):
                self.assertEqual(self.archive.read("Wenderlow/files/" + name),
                                 read_bytes(os.path.join(ARGS.files, name)), name)

    def test_readme_says_where_to_start_the_game_in_both_languages(self):
        data = self.archive.read("Wenderlow/README.txt")
        # A byte order mark, so that every Notepad reads it as UTF-8, and
        # Windows line ends.
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
        text = data[3:].decode("utf-8")
        self.assertNotIn("\n", text.replace("\r\n", ""))
        japanese, english = text.split("―― English ――")
        self.assertIn("Wenderlow.exe を、このフォルダから起動してください", japanese)
        self.assertIn("Start Wenderlow.exe from this folder", english)
        for licence in ("LICENSE.txt", "FONT-LICENSE.txt"):
            self.assertIn(licence, japanese)
            self.assertIn(licence, english)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe-dir", required=True)
    parser.add_argument("--files", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--tool", required=True, help="packaging/windows/package.py")
    parser.add_argument("--font-copyright", required=True, help="the font's Debian copyright file")
    parser.add_argument("--build-art", help="not used here")
    ARGS, rest = parser.parse_known_args()
    ARGS.exe_dir, ARGS.files, ARGS.tool = (os.path.abspath(p) for p in (ARGS.exe_dir, ARGS.files, ARGS.tool))
    ARGS.source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(ARGS.tool))))
    for path in (setup_program(), portable_zip()):
        if not os.path.isfile(path):
            parser.error("missing: %s (build it with `make windows`)" % path)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
