#!/usr/bin/python3
"""Writes the fuzzer's seed pictures into corpus/: a few small valid PNGs of
each colour type, and broken ones for each way a picture file can go wrong.
Every byte is put together here, so the seeds come from nowhere else."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data, crc=None):
    if crc is None:
        crc = zlib.crc32(kind + data)
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc & 0xFFFFFFFF)


def ihdr(width, height, depth, colour, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))


def idat(rows):
    # Every row starts with filter type 0 (none).
    return chunk(b"IDAT", zlib.compress(b"".join(b"\0" + row for row in rows), 9))


def png(width, height, depth, colour, rows, extra=(), interlace=0):
    return (SIGNATURE + ihdr(width, height, depth, colour, interlace) + b"".join(extra)
            + idat(rows) + chunk(b"IEND", b""))


def tiny_jpeg():
    """A 1 × 1 grey baseline JPEG: one Huffman code each for 'DC difference 0'
    and 'end of block', so the whole scan is two bits."""
    dqt = b"\xff\xdb" + struct.pack(">H", 67) + b"\x00" + b"\x01" * 64
    sof = b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, 1, 1, 1) + b"\x01\x11\x00"
    counts = b"\x01" + b"\x00" * 15
    dht_dc = b"\xff\xc4" + struct.pack(">H", 20) + b"\x00" + counts + b"\x00"
    dht_ac = b"\xff\xc4" + struct.pack(">H", 20) + b"\x10" + counts + b"\x00"
    sos = b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00" + b"\x00\x3f\x00"
    app0 = b"\xff\xe0" + struct.pack(">H", 16) + b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
    return b"\xff\xd8" + app0 + dqt + sof + dht_dc + dht_ac + sos + b"\x3f" + b"\xff\xd9"


def seeds():
    palette = chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255]))
    described = chunk(b"tEXt", b"Description\0a red and blue square")
    yield "palette_2x2.png", png(2, 2, 8, 3, [b"\x00\x01", b"\x02\x03"], [palette, described])
    yield "palette_4bit_3x1.png", png(3, 1, 4, 3, [b"\x01\x20"], [palette])
    yield "palette_with_trns.png", png(2, 1, 8, 3, [b"\x00\x01"],
                                       [palette, chunk(b"tRNS", b"\x00\x80")])
    yield "rgb_3x2.png", png(3, 2, 8, 2, [bytes(range(9)), bytes(range(100, 109))])
    yield "rgb_16bit_1x1.png", png(1, 1, 16, 2, [b"\x12\x34\x56\x78\x9a\xbc"],
                                   [chunk(b"gAMA", struct.pack(">I", 45455))])
    yield "rgba_2x2.png", png(2, 2, 8, 6, [b"\xff\x00\x00\xff\x00\xff\x00\x80",
                                           b"\x00\x00\xff\x00\xff\xff\xff\x40"], [described])
    yield "grey_1bit_8x1.png", png(8, 1, 1, 0, [b"\xa5"])
    yield "grey_alpha_1x2.png", png(1, 2, 8, 4, [b"\x80\xff", b"\x20\x10"])
    yield "interlaced_rgb_3x3.png", interlaced_rgb()
    yield "widest_allowed_8192x1.png", png(8192, 1, 1, 0, [b"\x00" * 1024])
    good = png(3, 2, 8, 2, [bytes(range(9)), bytes(range(100, 109))])
    yield "truncated_in_idat.png", good[:len(good) - 20]
    yield "signature_only.png", SIGNATURE
    broken = bytearray(good)
    broken[29] ^= 0xFF          # the first byte of IHDR's CRC
    yield "bad_ihdr_crc.png", bytes(broken)
    yield "huge_header_60000x60000.png", (SIGNATURE + ihdr(60000, 60000, 8, 2)
                                          + idat([b"\0" * 3]) + chunk(b"IEND", b""))
    yield "one_too_wide_8193x1.png", png(8193, 1, 1, 0, [b"\x00" * 1025])
    yield "zero_size_header.png", SIGNATURE + ihdr(0, 0, 8, 2) + chunk(b"IEND", b"")
    yield "chunk_length_too_long.png", (SIGNATURE + ihdr(1, 1, 8, 0)
                                        + struct.pack(">I", 0x7FFFFFF0) + b"IDAT" + b"\0" * 8)
    # Found by the fuzzer: 43 bytes whose text chunk claims 2 GB, which libpng
    # allocates and clears before it finds the file too short.
    yield "text_chunk_claims_2gb.png", (SIGNATURE + ihdr(1, 1, 8, 0)
                                        + struct.pack(">I", 0x7FFFFFF0) + b"tEXt" + b"\0\0")
    yield "no_idat.png", SIGNATURE + ihdr(1, 1, 8, 0) + chunk(b"IEND", b"")
    # The critical chunk's data damaged, its checksum left as it was; then the
    # checksum made to match, so that only the compressed data are wrong.
    at = good.index(b"IDAT")
    length = struct.unpack(">I", good[at - 4:at])[0]
    damaged = bytearray(good)
    damaged[at + 4 + 2] ^= 0x55
    yield "bad_idat_crc.png", bytes(damaged)
    damaged[at + 4 + length:at + 8 + length] = struct.pack(
        ">I", zlib.crc32(bytes(damaged[at:at + 4 + length])) & 0xFFFFFFFF)
    yield "bad_idat_data.png", bytes(damaged)
    # Sound compressed data that end after the first of the two rows.
    yield "idat_ends_after_one_row.png", (SIGNATURE + ihdr(3, 2, 8, 2)
                                          + chunk(b"IDAT", zlib.compress(b"\0" + bytes(range(9)), 9))
                                          + chunk(b"IEND", b""))
    # The chunk after the header with a type that is not four letters.
    yield "damaged_chunk_type.png", good[:33 + 4] + b"\x1a\xa6\x81-" + good[33 + 8:]
    # Within the side limit, but 4 bytes a pixel need more than 128 MiB.
    yield "rgb_16bit_5800x5800.png", (SIGNATURE + ihdr(5800, 5800, 16, 2)
                                      + idat([b"\0" * 6]) + chunk(b"IEND", b""))
    # Damage that libpng sets aside: the picture itself still loads.
    rgb = [bytes(range(9)), bytes(range(100, 109))]
    yield "invalid_srgb_intent.png", png(3, 2, 8, 2, rgb, [chunk(b"sRGB", b"\x09")])
    yield "bad_text_crc.png", png(3, 2, 8, 2, rgb, [chunk(b"tEXt", b"Comment\0x", crc=1)])
    yield "bytes_after_iend.png", good + b"trailing bytes"
    # Compressed chunks that inflate to 8 MiB from 8 KB; the game reads none
    # of them, and the picture loads without them.
    bomb = zlib.compress(bytes(8 << 20), 9)
    yield "ztxt_bomb_8mib.png", png(3, 2, 8, 2, rgb, [chunk(b"zTXt", b"Description\0\0" + bomb)])
    yield "itxt_bomb_8mib.png", png(3, 2, 8, 2, rgb, [chunk(b"iTXt", b"Description\0\1\0\0\0" + bomb)])
    yield "iccp_bomb_8mib.png", png(3, 2, 8, 2, rgb, [chunk(b"iCCP", b"profile\0\0" + bomb)])
    yield "jpeg_bytes.png", tiny_jpeg()
    yield "text.png", b"This file is text, not a picture.\n"
    yield "empty.png", b""


def interlaced_rgb():
    """A 3 × 3 Adam7 picture: its passes 1, 4, 6 and 7 hold pixels, each pass
    stored as its own little picture with its own row filters."""
    pixel = lambda x, y: bytes([x * 80, y * 80, 200])
    passes = [  # (x0, y0, dx, dy) of the seven passes
        (0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
        (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in passes:
        for y in range(y0, 3, dy):
            row = b"".join(pixel(x, y) for x in range(x0, 3, dx))
            if row:
                raw += b"\0" + row
    return (SIGNATURE + ihdr(3, 3, 8, 2, interlace=1)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    folder = os.path.join(HERE, "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
