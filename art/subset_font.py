#!/usr/bin/env python3
"""Cuts the embedded font down to the characters the game can show.

    subset_font.py --font IN.ttf --output OUT.ttf --family NAME
                   --licence COPYRIGHT_FILE SOURCE...

Keeps every character that is not ASCII in the given source files (the game's
texts are written there as UTF-8; a comment's character costs one glyph more,
a missed text would cost a glyph from another font), plus printable ASCII and
the punctuation of Japanese text, so that numbers and the usual marks never
fall back to another font.

The result is a Modified Version under the SIL Open Font License 1.1: it
carries the original copyright notice and the full licence text in its name
table, and a family name of its own, so it is never taken for the full font
(which may be installed on the same machine under the original name).
"""

import argparse
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Printable ASCII; CJK symbols and punctuation (、。「」『』〜 and the
# ideographic space); the general punctuation Japanese text uses (dashes,
# quotes, … and ‥, ※); the full-width forms of ASCII, digits and
# punctuation, and the half-width Japanese punctuation.
ALWAYS = (
    list(range(0x20, 0x7F))
    + list(range(0x3000, 0x3040))
    + list(range(0x2010, 0x2028))
    + list(range(0x2030, 0x203C))
    + list(range(0xFF01, 0xFF66))
)

# Name records that say what the font is called.
FAMILY_NAMES = (1, 16, 21)
FULL_NAMES = (4,)
POSTSCRIPT_NAMES = (6,)
UNIQUE_NAMES = (3,)
DESCRIPTION = 10
LICENCE = 13


def characters_of(paths):
    found = set()
    for path in paths:
        with open(path, encoding="utf-8") as source:
            found.update(ord(c) for c in source.read() if ord(c) > 0x7F)
    return found


def licence_text(copyright_file):
    """The SIL OFL text from a Debian copyright file (its "License: SIL-1.1"
    paragraph), with the file's one-space indent and "." blank lines undone."""
    with open(copyright_file, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"^License: SIL-1\.1\n((?: .*\n?)+)", text, re.MULTILINE)
    if not match:
        sys.exit(f"{copyright_file}: no SIL-1.1 licence paragraph")
    lines = [line[1:] for line in match.group(1).splitlines()]
    return "\n".join("" if line == "." else line for line in lines).strip() + "\n"


def rename(font, family):
    name = font["name"]
    original = name.getDebugName(1)
    style = name.getDebugName(2) or "Regular"
    compact = family.replace(" ", "")
    for record in list(name.names):
        if record.nameID in FAMILY_NAMES:
            record.string = family
        elif record.nameID in FULL_NAMES:
            record.string = family if style == "Regular" else f"{family} {style}"
        elif record.nameID in POSTSCRIPT_NAMES:
            record.string = f"{compact}-{style}"
        elif record.nameID in UNIQUE_NAMES:
            record.string = f"{compact}-{style};{name.getDebugName(5)}"
    name.setName(f"A subset of {original}, made for the game Wenderlow.", DESCRIPTION, 3, 1, 0x409)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--font", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--family", required=True)
    parser.add_argument("--licence", required=True)
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()

    from_texts = characters_of(args.sources)
    wanted = from_texts | set(ALWAYS)
    licence = licence_text(args.licence)

    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    # Only what horizontal text is shaped with; the vertical forms and the
    # fraction features are never asked for.
    options.layout_features = ["ccmp", "locl", "rlig", "liga", "clig", "calt", "kern", "mark", "mkmk"]
    # Metadata that fontTools cannot cut down and the game does not need.
    options.drop_tables += ["meta"]
    # The same inputs give the same file: the header keeps the font's own date.
    font = TTFont(args.font, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(wanted))
    subsetter.subset(font)

    rename(font, args.family)
    # The full licence travels inside the font wherever the font goes.
    for record in list(font["name"].names):
        if record.nameID == LICENCE:
            record.string = licence
    font.save(args.output, reorderTables=True)
    covered = set(font.getBestCmap())
    missing = sorted(from_texts - covered)
    print(f"{args.output}: {len(covered)} characters, {len(font.getGlyphOrder())} glyphs")
    if missing:
        print("  not in the font (drawn by the system's fonts): " + "".join(chr(c) for c in missing))


if __name__ == "__main__":
    main()
