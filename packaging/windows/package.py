#!/usr/bin/env python3
"""Builds the two Windows packages of the game from the cross build.

    package.py stage --exe Wenderlow.exe --icon Wenderlow.ico --copyright debian/copyright
                     --font-copyright COPYRIGHT --readme README.txt --out STAGE PICTURE...
    package.py installer --stage STAGE --script Wenderlow.nsi --version 1.0 --output SETUP.exe
    package.py zip --stage STAGE --changelog debian/changelog --output GAME.zip

`stage` lays out what a player gets, once, for both packages:
    STAGE/Wenderlow/            the portable folder, as the zip holds it
        Wenderlow.exe, LICENSE.txt, FONT-LICENSE.txt, README.txt, files/*.png
    STAGE/installer/
        Wenderlow.ico           the installer's icon, the game's own
        payload.nsh             what the installer lays out and its uninstaller
                                removes, file by file
The texts are written with Windows line ends, README.txt with a UTF-8 byte
order mark so that every Notepad reads its Japanese.

Both packages give the same bytes on every build: the installer stores no
file dates (the script says so), and the zip's entries are in a fixed order,
dated the release's date from debian/changelog (or SOURCE_DATE_EPOCH) in
UTC, and carry no modes or times of the build machine.
"""

import argparse
import email.utils
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zipfile

FOLDER = "Wenderlow"
GAME = "Wenderlow.exe"
LICENCE = "LICENSE.txt"
FONT_LICENCE = "FONT-LICENSE.txt"
README = "README.txt"
PICTURES = "files"
# Only the zip carries README.txt: it tells where to start the game from,
# which the installer's shortcut already does.
ZIP_ONLY = {README}
# General purpose flag bit 11: the name is UTF-8.
UTF8_NAMES = 0x800
FILE_ATTRIBUTE_DIRECTORY = 0x10
FILE_ATTRIBUTE_ARCHIVE = 0x20


def fail(message):
    sys.exit("package.py: " + message)


# ------------------------------------------------------------ the licences

def debian_paragraph(text, field, value, path):
    """The text of the stand-alone "field: value" paragraph of a Debian
    copyright file, with its one-space indent and "." blank lines undone."""
    match = re.search(r"^%s: %s\n((?: .*\n?)+)" % (field, re.escape(value)), text, re.MULTILINE)
    if not match:
        fail("%s: no %s: %s paragraph" % (path, field, value))
    lines = [line[1:] for line in match.group(1).splitlines()]
    return "\n".join("" if line == "." else line for line in lines).strip()


def files_copyright(text, path):
    """The copyright line of the file's "Files: *" paragraph."""
    match = re.search(r"^Files: \*\n(?:.+\n)*?Copyright: (.+)$", text, re.MULTILINE)
    if not match:
        fail("%s: no Copyright field under Files: *" % path)
    return match.group(1).strip()


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def game_licence(copyright_path):
    text = read(copyright_path)
    return "Wenderlow\n\nCopyright %s\n\n%s\n" % (files_copyright(text, copyright_path),
                                                  debian_paragraph(text, "License", "Expat", copyright_path))


def font_licence(copyright_path):
    text = read(copyright_path)
    return ("Wenderlow.exe embeds Wenderlow Gothic, a modified version of the fonts\n"
            "BIZ UDPGothic Regular and Bold, cut down to the characters the game shows.\n"
            "The fonts' copyright and licence, the SIL Open Font License 1.1:\n\n"
            "Copyright %s\n\n%s\n" % (files_copyright(text, copyright_path),
                                      debian_paragraph(text, "License", "SIL-1.1", copyright_path)))


def write_text(path, text, byte_order_mark=False):
    data = text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")
    with open(path, "wb") as f:
        f.write((b"\xef\xbb\xbf" if byte_order_mark else b"") + data)


# ------------------------------------------------------------ staging

def nsis_quoted(text):
    if '"' in text:
        fail("cannot hand NSIS the path %r" % text)
    return '"%s"' % text


def nsis_source(path):
    """A path on this machine, where NSIS would read $ as a variable."""
    if "$" in path:
        fail("cannot hand NSIS the path %r" % path)
    return nsis_quoted(path)


def payload_script(folder, entries):
    """NSIS macros that install the entries (paths relative to folder, with
    "/") into $INSTDIR and remove exactly those again."""
    install = ["!macro WENDERLOW_INSTALL_PAYLOAD"]
    remove = ["!macro WENDERLOW_REMOVE_PAYLOAD"]
    made, current = [], None
    for entry in entries:
        parent = os.path.dirname(entry)
        if parent != current:
            target = "\\".join(["$INSTDIR"] + ([parent.replace("/", "\\")] if parent else []))
            install.append("  SetOutPath %s" % nsis_quoted(target))
            current = parent
            if parent:
                made.append(parent)
        install.append("  File %s" % nsis_source(os.path.join(folder, entry)))
        remove.append("  Delete %s" % nsis_quoted("$INSTDIR\\" + entry.replace("/", "\\")))
    # Deepest first; RMDir without /r leaves a folder that holds anything else.
    for parent in sorted(made, key=lambda p: p.count("/"), reverse=True):
        remove.append("  RMDir %s" % nsis_quoted("$INSTDIR\\" + parent.replace("/", "\\")))
    install.append("!macroend")
    remove.append("!macroend")
    header = "; Written by package.py stage: the game's files, one by one.\n"
    return header + "\n".join(install + [""] + remove) + "\n"


def entries_of(folder):
    """Every file below folder, as relative paths with "/", in byte order."""
    found = []
    for root, dirs, files in os.walk(folder):
        for name in files:
            found.append(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return sorted(found, key=lambda p: p.encode("utf-8"))


def stage(args):
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    folder = os.path.join(args.out, FOLDER)
    os.makedirs(os.path.join(folder, PICTURES))
    shutil.copyfile(args.exe, os.path.join(folder, GAME))
    for picture in args.pictures:
        shutil.copyfile(picture, os.path.join(folder, PICTURES, os.path.basename(picture)))
    write_text(os.path.join(folder, LICENCE), game_licence(args.copyright))
    write_text(os.path.join(folder, FONT_LICENCE), font_licence(args.font_copyright))
    write_text(os.path.join(folder, README), read(args.readme), byte_order_mark=True)

    installer = os.path.join(args.out, "installer")
    os.makedirs(installer)
    shutil.copyfile(args.icon, os.path.join(installer, "Wenderlow.ico"))
    payload = [e for e in entries_of(folder) if e not in ZIP_ONLY]
    with open(os.path.join(installer, "payload.nsh"), "w", encoding="utf-8") as f:
        f.write(payload_script(os.path.abspath(folder), payload))


# ------------------------------------------------------------ the packages

def installer(args):
    output = os.path.abspath(args.output)
    command = [args.makensis, "-V2", "-WX", "-INPUTCHARSET", "UTF8",
               "-DVERSION=%s" % args.version, "-DVERSION4=%s" % four_part(args.version),
               "-DSTAGE=%s" % os.path.abspath(args.stage), "-DOUTFILE=%s" % output,
               os.path.abspath(args.script)]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stdout)
        fail("makensis failed (exit %d)" % done.returncode)


def four_part(version):
    """The Windows form of a version: four numbers."""
    parts = version.split(".")
    if not 1 <= len(parts) <= 4 or not all(p.isdigit() for p in parts):
        fail("version %r is not one to four numbers" % version)
    return ".".join(parts + ["0"] * (4 - len(parts)))


def release_time(changelog):
    """SOURCE_DATE_EPOCH when set, else the date of the changelog's newest
    entry: the time every file in the zip is dated."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    for line in read(changelog).splitlines():
        if line.startswith(" -- "):
            stamp = line.split(">", 1)[1].strip()
            return int(email.utils.parsedate_to_datetime(stamp).timestamp())
    fail("%s: no trailer line with a date" % changelog)


def mark_names_utf8(data):
    """Sets the UTF-8 flag of every entry, in its local header and in the
    central directory. zipfile, like 7-Zip and Info-ZIP, sets it only for
    names that are not ASCII; an ASCII name is UTF-8 as well."""
    data = bytearray(data)
    end = data.rfind(b"PK\x05\x06")
    count, _, at = struct.unpack_from("<HII", data, end + 10)
    for _ in range(count):
        if data[at:at + 4] != b"PK\x01\x02":
            fail("zip: no central directory entry at %d" % at)
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, at + 28)
        local, = struct.unpack_from("<I", data, at + 42)
        name = bytes(data[at + 46:at + 46 + name_length])
        try:
            name.decode("utf-8")
        except UnicodeDecodeError:
            fail("zip: the name %r is not UTF-8" % name)
        if data[local:local + 4] != b"PK\x03\x04":
            fail("zip: no local header at %d" % local)
        for flags_at in (at + 8, local + 6):
            flags, = struct.unpack_from("<H", data, flags_at)
            struct.pack_into("<H", data, flags_at, flags | UTF8_NAMES)
        at += 46 + name_length + extra_length + comment_length
    return bytes(data)


def write_zip(output, root, names, date, unix_modes=False):
    """The files names (relative to root) as a zip at output: entries in byte
    order of their names, each folder before what it holds, all dated date,
    every name marked as UTF-8; with Windows attributes in place of the build
    machine's modes, or with plain Unix modes (unix_modes) for a zip that
    Unix tools unpack too."""
    folders = set()
    for name in names:
        parent = os.path.dirname(name)
        while parent:
            folders.add(parent + "/")
            parent = os.path.dirname(parent)
    written = io.BytesIO()
    with zipfile.ZipFile(written, "w") as archive:
        for name in sorted(list(names) + sorted(folders), key=lambda n: n.encode("utf-8")):
            entry = zipfile.ZipInfo(name, date)
            entry.create_system = 3 if unix_modes else 0
            if name.endswith("/"):
                entry.external_attr = FILE_ATTRIBUTE_DIRECTORY | ((0o40755 << 16) if unix_modes else 0)
                archive.writestr(entry, b"", compress_type=zipfile.ZIP_STORED)
            else:
                entry.external_attr = (0o100644 << 16) if unix_modes else FILE_ATTRIBUTE_ARCHIVE
                with open(os.path.join(root, name), "rb") as f:
                    archive.writestr(entry, f.read(), compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    output = os.path.abspath(output)
    with open(output + ".part", "wb") as f:
        f.write(mark_names_utf8(written.getvalue()))
    os.replace(output + ".part", output)


def zip_package(args):
    """The staged folder as a zip, dated the release's time."""
    date = time.gmtime(release_time(args.changelog))[:6]
    tree = os.path.join(args.stage, FOLDER)
    write_zip(args.output, args.stage, [FOLDER + "/" + e for e in entries_of(tree)], date)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    s = commands.add_parser("stage")
    s.add_argument("--exe", required=True)
    s.add_argument("--icon", required=True)
    s.add_argument("--copyright", required=True, help="the game's Debian copyright file (Expat)")
    s.add_argument("--font-copyright", required=True, help="the font's Debian copyright file (SIL-1.1)")
    s.add_argument("--readme", required=True)
    s.add_argument("--out", required=True)
    s.add_argument("pictures", nargs="+")
    i = commands.add_parser("installer")
    i.add_argument("--stage", required=True)
    i.add_argument("--script", required=True)
    i.add_argument("--version", required=True)
    i.add_argument("--output", required=True)
    i.add_argument("--makensis", default="makensis")
    z = commands.add_parser("zip")
    z.add_argument("--stage", required=True)
    z.add_argument("--changelog", required=True)
    z.add_argument("--output", required=True)
    args = parser.parse_args(argv)
    {"stage": stage, "installer": installer, "zip": zip_package}[args.command](args)


if __name__ == "__main__":
    main()
