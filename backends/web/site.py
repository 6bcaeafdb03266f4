#!/usr/bin/env python3
"""Lays out the web build's site and its zip.

    site.py --site SITE --zip GAME.zip --program Wenderlow.js Wenderlow.wasm
            --page index.html ... --fonts F.woff2 ... --pictures P.png ... --embedded E.png ...
            --copyright debian/copyright --font-copyright COPYRIGHT --changelog debian/changelog

SITE/ holds index.html at its root, the program, fonts/, files/, pictures/
(the title, start and icon pictures that the desktop builds into the
program) and the two licences; the zip holds the same files with index.html at its root, as
game-hosting sites take them. The zip gives the same bytes on every build:
its entries are in a fixed order, dated the release's date, with no modes
of the build machine.
"""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "windows"))
import package  # noqa: E402  (the licences, the release date and the zip, as the Windows zip has them)


def write_text(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def lay_out(args):
    if os.path.exists(args.site):
        shutil.rmtree(args.site)
    os.makedirs(os.path.join(args.site, "fonts"))
    os.makedirs(os.path.join(args.site, "files"))
    os.makedirs(os.path.join(args.site, "pictures"))
    for path in args.program + args.page:
        shutil.copyfile(path, os.path.join(args.site, os.path.basename(path)))
    for path in args.fonts:
        shutil.copyfile(path, os.path.join(args.site, "fonts", os.path.basename(path)))
    for path in args.pictures:
        shutil.copyfile(path, os.path.join(args.site, "files", os.path.basename(path)))
    for path in args.embedded:
        shutil.copyfile(path, os.path.join(args.site, "pictures", os.path.basename(path)))
    write_text(os.path.join(args.site, package.LICENCE), package.game_licence(args.copyright))
    write_text(os.path.join(args.site, package.FONT_LICENCE), package.font_licence(args.font_copyright))


def write_zip(args):
    """The site as a zip with index.html at its root, dated the release's
    time, with Unix modes."""
    date = time.gmtime(package.release_time(args.changelog))[:6]
    package.write_zip(args.zip, args.site, package.entries_of(args.site), date, unix_modes=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--program", nargs=2, required=True)
    parser.add_argument("--page", nargs="+", required=True)
    parser.add_argument("--fonts", nargs="+", required=True)
    parser.add_argument("--pictures", nargs="+", required=True)
    parser.add_argument("--embedded", nargs="+", required=True)
    parser.add_argument("--copyright", required=True)
    parser.add_argument("--font-copyright", required=True)
    parser.add_argument("--changelog", required=True)
    args = parser.parse_args()
    lay_out(args)
    write_zip(args)


if __name__ == "__main__":
    main()
