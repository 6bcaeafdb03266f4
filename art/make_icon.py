#!/usr/bin/env python3
"""Packs square PNG pictures into one Windows icon file (.ico).

    make_icon.py OUT.ico IN.png...

Each picture is stored as it is, as a PNG entry, which Windows has read at
every size since Vista; the entries are sorted smallest first.
"""

import struct
import sys


def png_size(data, path):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit("make_icon.py: %s is not a PNG picture" % path)
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        sys.exit("make_icon.py: %s is %d x %d; an icon entry is square, at most 256" % (path, width, height))
    return width


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: make_icon.py OUT.ico IN.png...")
    entries = []
    for path in argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        entries.append((png_size(data, path), data))
    entries.sort(key=lambda entry: entry[0])

    # ICONDIR, then one ICONDIRENTRY a picture (a side of 256 is written 0),
    # then the pictures themselves.
    header = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(header) + 16 * len(entries)
    directory, images = b"", b""
    for side, data in entries:
        directory += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32,
                                 len(data), offset + len(images))
        images += data
    with open(argv[1], "wb") as f:
        f.write(header + directory + images)


if __name__ == "__main__":
    main(sys.argv)
