"""PNG files put together by the tests: a picture of the game's with a
description of the test's own, and large pictures of one colour in any of
PNG's kinds, written without holding their pixels."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Channels of each colour type: grey, RGB, palette, grey and alpha, RGBA.
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
# Adam7: the first column and row of each pass and the steps between them.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def description_chunk(text):
    """An uncompressed iTXt chunk of the keyword "Description" (UTF-8)."""
    return chunk(b"iTXt", b"Description\0\0\0\0\0" + text.encode("utf-8"))


def latin1_description_chunk(text):
    """A tEXt chunk of the keyword "Description" (Latin-1)."""
    return chunk(b"tEXt", b"Description\0" + text.encode("latin-1"))


def with_chunk(path, extra):
    """The bytes of the PNG file at path with the chunk extra just before its
    end; a description there counts over the file's own."""
    with open(path, "rb") as f:
        data = f.read()
    end = chunk(b"IEND", b"")
    assert data.endswith(end), path
    return data[:-len(end)] + extra + end


def one_colour(width, height, depth=8, colour=6, interlaced=False, transparent=False):
    """A picture of width x height, every pixel 0, of the bit depth and
    colour type given, its rows deflated as they are made."""
    bits = CHANNELS[colour] * depth
    deflate = zlib.compressobj(9)
    parts = []

    def rows(w, h):
        if w == 0 or h == 0:
            return
        row = b"\0" * (1 + (w * bits + 7) // 8)
        per_block = max(1, (1 << 22) // len(row))
        block = row * min(h, per_block)
        made = 0
        while made < h:
            count = min(per_block, h - made)
            parts.append(deflate.compress(block[:count * len(row)]))
            made += count

    if interlaced:
        for x0, y0, dx, dy in ADAM7:
            rows((width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy)
    else:
        rows(width, height)
    parts.append(deflate.flush())
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlaced else 0)
    extra = b""
    if colour == 3:
        extra += chunk(b"PLTE", b"\0\0\0")
    if transparent:
        extra += chunk(b"tRNS", {0: b"\0\0", 2: b"\0" * 6, 3: b"\0"}[colour])
    return (SIGNATURE + chunk(b"IHDR", header) + extra + chunk(b"IDAT", b"".join(parts))
            + chunk(b"IEND", b""))
