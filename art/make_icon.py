#!/usr/bin/env python3
"""Packs square PNG pictures into one Windows icon file (.ico).

    make_icon.py OUT.ico IN.png...

Sides up to 48 are stored as 32-bit bitmaps with their mask, the form that
every reader of icons takes (Wine reads small PNG entries with red and blue
swapped); larger ones as the PNG itself, as Windows has read them since
Vista. The entries are sorted smallest first. Only the standard library is
used, so any Python 3 builds the icon.
"""

import struct
import sys
import zlib

LARGEST_BITMAP_SIDE = 48


def fail(message):
    sys.exit("make_icon.py: " + message)


def png_chunks(data, path):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s is not a PNG picture" % path)
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def png_rgba_rows(data, path):
    """The side and the rows of a square 8-bit RGB or RGBA picture, each row
    as bytes of R, G, B, A."""
    header, packed = None, b""
    for kind, body in png_chunks(data, path):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
    if header is None:
        fail("%s has no header" % path)
    width, height, depth, colour, _, _, interlace = header
    if width != height or not 1 <= width <= 256:
        fail("%s is %d x %d; an icon entry is square, at most 256" % (path, width, height))
    if depth != 8 or colour not in (2, 6) or interlace:
        fail("%s is not 8-bit RGB or RGBA without interlacing" % path)
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(packed)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))[2]
                line[x] = (line[x] + near) & 0xFF
            elif kind != 0:
                fail("%s has a row of unknown filter %d" % (path, kind))
        previous = line
        if channels == 3:
            line = b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3))
        rows.append(bytes(line))
    return width, rows


def bitmap_entry(side, rows):
    """A BITMAPINFOHEADER, the colour rows bottom-up as B, G, R, A, then the
    mask: one bit a pixel, set where the picture is see-through, each row
    padded to four bytes. The header's height counts both halves."""
    header = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0)
    colour, mask = b"", b""
    mask_stride = (side + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(side):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colour + mask


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: make_icon.py OUT.ico IN.png...")
    entries = []
    for path in argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        side, rows = png_rgba_rows(data, path)
        entries.append((side, bitmap_entry(side, rows) if side <= LARGEST_BITMAP_SIDE else data))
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
