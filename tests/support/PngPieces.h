#pragma once

// PNG files put together byte by byte for the tests that are too large for
// the fuzzer's seeds (fuzz/make_corpus.py writes the small ones the same way).

#include <QByteArray>
#include <QList>

namespace png {

// One chunk: its length, type, data and checksum (a wrong one when crc is given).
QByteArray chunk(const QByteArray& type, const QByteArray& data);
QByteArray chunkWithCrc(const QByteArray& type, const QByteArray& data, quint32 crc);

// A zlib stream of that many zero bytes (about a thousandth of that in size).
QByteArray deflatedZeros(qint64 bytes);

// The seeds' 3 × 2 RGB picture (rows 0 to 8 and 100 to 108), with the extra
// chunks between its header and its data.
QByteArray rgb3x2(const QList<QByteArray>& extra = {});

// An RGBA picture of width × 1 whose pixel x has alpha x and colour channels
// that differ from it, for checking premultiplication.
QByteArray alphaRamp(int width);

// An RGB picture whose pixel (x, y) is (20 x, 20 y, 10 (x + y)), stored
// interlaced (Adam7, each pass its own small picture).
QByteArray interlacedRgb(int width, int height);

// A grey picture of the given size, all black, optionally interlaced.
QByteArray grey(int width, int height, bool interlaced = false);

// Text chunks with the keyword "Description" (or another).
QByteArray tEXt(const QByteArray& latin1, const QByteArray& keyword = "Description");
QByteArray iTXt(const QByteArray& utf8, const QByteArray& keyword = "Description");
QByteArray compressedITXt(const QByteArray& zlibStream, const QByteArray& keyword = "Description");
QByteArray zTXt(const QByteArray& zlibStream, const QByteArray& keyword = "Description");
QByteArray iCCP(const QByteArray& zlibStream);

} // namespace png
