/*
 * Builds PNG files and pieces of them byte by byte with zlib. chunk frames data as length, type,
 * data and a CRC; header fills IHDR; compressed and deflatedZeros make the zlib streams that IDAT
 * holds. The picture builders lay out raw scanlines, each led by a filter byte of 0, and wrap them
 * in the signature, IHDR, IDAT and IEND. The text builders only arrange keyword and flag bytes,
 * and the caller supplies their zlib streams.
 */
#include "support/PngPieces.h"

#include <zlib.h>

#include <QtEndian>

#include <vector>

namespace png {
namespace {

const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray header(int width, int height, int depth, int colour, bool interlaced)
{
    // IHDR's 13 bytes, in order: width, height, bit depth, colour type, compression method 0,
    // filter method 0 and the interlace flag.
    return chunk("IHDR", bigEndian(quint32(width)) + bigEndian(quint32(height)) + char(depth) + char(colour)
                             + '\0' + '\0' + char(interlaced ? 1 : 0));
}

QByteArray compressed(const QByteArray& raw)
{
    // compressBound is the largest the stream can be; compress2 lowers size to what it wrote, and
    // the buffer is cut to that.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), 9);
    out.truncate(qsizetype(size));
    return out;
}

} // namespace

QByteArray chunkWithCrc(const QByteArray& type, const QByteArray& data, quint32 crc)
{
    // The length counts the data alone, and crc is written as given, so a test can pass a wrong
    // one.
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc);
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    // The checksum covers the type and then the data, never the length.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.constData()), uInt(type.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    return chunkWithCrc(type, data, quint32(crc));
}

QByteArray deflatedZeros(qint64 bytes)
{
    z_stream stream{};
    deflateInit(&stream, 9);
    // The same 1 MiB of zeros is fed again and again and the output is drained 64 KiB at a time,
    // so memory stays small however many bytes are asked for.
    const std::vector<Bytef> zeros(1 << 20, 0);
    QByteArray out;
    std::vector<Bytef> buffer(1 << 16);
    for (qint64 left = bytes;;) {
        const qint64 part = qMin<qint64>(left, qint64(zeros.size()));
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = uInt(part);
        left -= part;
        // Only the last part finishes the stream: 2.5 MiB goes in as 1, 1 and 0.5 MiB, and 0 bytes
        // finishes at once with a stream of no data.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            result = deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        // If the stream has not ended, the loop runs again with nothing left to feed and Z_FINISH
        // once more.
        if (flush == Z_FINISH && result == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
    return out;
}

QByteArray rgb3x2(const QList<QByteArray>& extra)
{
    // Two rows of three RGB pixels, nine bytes each after a filter byte of 0: 20 bytes in all.
    QByteArray rows;
    rows += '\0';
    for (char c = 0; c < 9; ++c)
        rows += c;
    rows += '\0';
    for (char c = 100; c < 109; ++c)
        rows += c;
    QByteArray file = signature + header(3, 2, 8, 2, false);
    for (const QByteArray& piece : extra)
        file += piece;
    return file + chunk("IDAT", compressed(rows)) + chunk("IEND", {});
}

QByteArray alphaRamp(int width)
{
    QByteArray row(1, '\0');
    for (int x = 0; x < width; ++x)
        row.append(char(x)).append(char(255 - x)).append(char(x * 7)).append(char(x));
    return signature + header(width, 1, 8, 6, false) + chunk("IDAT", compressed(row)) + chunk("IEND", {});
}

QByteArray interlacedRgb(int width, int height)
{
    static constexpr int x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    QByteArray raw;
    for (int pass = 0; pass < 7; ++pass) {
        // A pass whose first column lies past the width has no rows at all; one whose first row
        // lies past the height gets none from the loop below.
        if (width <= x0[pass])
            continue;
        for (int y = y0[pass]; y < height; y += dy[pass]) {
            raw += '\0';
            for (int x = x0[pass]; x < width; x += dx[pass])
                raw.append(char(20 * x)).append(char(20 * y)).append(char(10 * (x + y)));
        }
    }
    return signature + header(width, height, 8, 2, true) + chunk("IDAT", compressed(raw)) + chunk("IEND", {});
}

QByteArray grey(int width, int height, bool interlaced)
{
    // Every row is a filter byte of 0 and black pixels: zeros throughout.
    qint64 raw = 0;
    if (!interlaced) {
        raw = qint64(height) * (1 + width);
    } else {
        static constexpr int x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
        static constexpr int dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            // Each pass adds its row count, rounded up, times a filter byte plus its pixel count,
            // also rounded up. For 3 × 2, passes 1, 4, 6 and 7 give 2 + 2 + 2 + 4 = 10 bytes.
            if (width > x0[pass] && height > y0[pass])
                raw += qint64((height - y0[pass] + dy[pass] - 1) / dy[pass])
                    * (1 + (width - x0[pass] + dx[pass] - 1) / dx[pass]);
        }
    }
    return signature + header(width, height, 8, 0, interlaced) + chunk("IDAT", deflatedZeros(raw))
        + chunk("IEND", {});
}

QByteArray tEXt(const QByteArray& latin1, const QByteArray& keyword)
{
    return chunk("tEXt", keyword + '\0' + latin1);
}

QByteArray iTXt(const QByteArray& utf8, const QByteArray& keyword)
{
    // Not compressed, no language tag, no translated keyword.
    return chunk("iTXt", keyword + '\0' + '\0' + '\0' + '\0' + '\0' + utf8);
}

QByteArray compressedITXt(const QByteArray& zlibStream, const QByteArray& keyword)
{
    // Compression flag 1 and method 0, then an empty language tag and an empty translated keyword,
    // each ended by its zero byte.
    return chunk("iTXt", keyword + '\0' + '\1' + '\0' + '\0' + '\0' + zlibStream);
}

QByteArray zTXt(const QByteArray& zlibStream, const QByteArray& keyword)
{
    return chunk("zTXt", keyword + '\0' + '\0' + zlibStream);
}

QByteArray iCCP(const QByteArray& zlibStream)
{
    return chunk("iCCP", QByteArray("profile") + '\0' + '\0' + zlibStream);
}

} // namespace png
