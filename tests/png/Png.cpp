/*
 * Builds PNG files as byte strings for tests. chunk frames data with its big-endian length, its
 * type and a CRC-32 over type and data. Each picture builder joins the signature, an IHDR from
 * header, any extra chunks, one IDAT and an empty IEND, in that order. The IDAT payload is a zlib
 * stream made one of three ways: storedZlib writes uncompressed stored blocks by hand, deflated
 * calls compress2 at level 9, and deflatedZeros streams zeros through deflate so the raw rows
 * never sit in memory. The Adam7 tables drive interlacedRgb, samples and dataBytes alike, and the
 * two with-functions splice chunks into a finished file by byte position.
 */
#include "png/Png.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace png {

namespace {

// The IHDR chunk is 25 bytes: 4 of length, 4 of type, 13 of data and 4 of CRC, so it ends at byte
// 8 + 25 = 33 of a file.
constexpr std::size_t signatureBytes = 8, ihdrChunkBytes = 25;

// The sizes of the seven passes of Adam7.
constexpr int x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
// x0 and y0 are the first column and row of each pass, dx and dy the steps between them; the last
// pass, for example, starts at (0, 1) and steps 1 across and 2 down, taking every pixel of every
// odd row.
constexpr int dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};

} // namespace

std::string bigEndian(std::uint32_t value)
{
    // Most significant byte first, each char keeping the low 8 bits of its shift, so 0x0000010A
    // becomes the bytes 00 00 01 0A.
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string signature()
{
    return std::string("\x89PNG\r\n\x1a\n", signatureBytes);
}

std::string chunkWithCrc(const std::string& type, const std::string& data, std::uint32_t crc)
{
    // The length field counts the data alone, not the type or the CRC; the CRC is written as
    // given, so a wrong one can be put in on purpose.
    return bigEndian(std::uint32_t(data.size())) + type + data + bigEndian(crc);
}

std::string chunk(const std::string& type, const std::string& data)
{
    // The CRC covers the type and then the data, the second call continuing from the first; the
    // length field is not part of it.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), uInt(type.size()));
    // zlib takes a length of at most 4 GiB at a time; a chunk holds less.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
    return chunkWithCrc(type, data, std::uint32_t(crc));
}

std::string header(std::uint32_t width, std::uint32_t height, int depth, int colourType, bool interlaced)
{
    // The 13 data bytes: width, height, bit depth, colour type, compression method 0, filter
    // method 0, and 1 or 0 for Adam7 or no interlacing.
    return chunk("IHDR", bigEndian(width) + bigEndian(height)
                             + std::string{char(depth), char(colourType), '\0', '\0', char(interlaced ? 1 : 0)});
}

std::string header(std::uint32_t width, std::uint32_t height)
{
    return header(width, height, 8, 2, false);
}

std::string storedZlib(const std::string& raw)
{
    // Stored blocks, and the Adler-32 of what they hold.
    std::string zlib("\x78\x01", 2);
    // Blocks hold at most 65535 bytes, so 70000 raw bytes become blocks of 65535 and 4465; empty
    // input still runs once and writes a single empty final block.
    for (std::size_t at = 0;;) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + length == raw.size();
        // The block's first byte sets only the final-block bit, leaving the block type 0, stored.
        zlib += char(last ? 1 : 0);
        // LEN then NLEN, its one's complement, each little-endian.
        zlib += {char(length & 0xFF), char(length >> 8), char(~length & 0xFF), char((~length >> 8) & 0xFF)};
        zlib += raw.substr(at, length);
        at += length;
        if (last)
            break;
    }
    // Adler-32 of the raw bytes: a starts at 1, b at 0, both kept modulo 65521, and the sum goes
    // out big-endian as b in the high half, a in the low; for empty input it is 1.
    std::uint32_t a = 1, b = 0;
    for (const unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return zlib + bigEndian((b << 16) | a);
}

std::string deflated(const std::string& raw)
{
    // compressBound gives the largest size compress2 can produce; the string is cut down
    // afterwards to what was written.
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9)
        != Z_OK)
        throw std::runtime_error("zlib could not compress");
    out.resize(size);
    return out;
}

std::string deflatedZeros(std::int64_t bytes)
{
    // Zero-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocator.
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK)
        throw std::runtime_error("zlib could not start");
    // One 1 MiB buffer of zeros is fed again and again, so memory stays fixed however many bytes
    // are asked for.
    const std::vector<Bytef> zeros(1 << 20, 0);
    std::string out;
    std::vector<Bytef> buffer(1 << 16);
    for (std::int64_t left = bytes;;) {
        const std::int64_t part = std::min<std::int64_t>(left, std::int64_t(zeros.size()));
        stream.next_in = const_cast<Bytef*>(zeros.data());
        // part is at most 1 MiB, so it fits the uInt input count.
        stream.avail_in = uInt(part);
        left -= part;
        // Only the final part is sent with Z_FINISH; for 0 bytes the first part is already final
        // and an empty stream results.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            result = deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        // If finishing has not yet reached the stream end, the outer loop runs again with no
        // input, and since left stays 0 it asks for Z_FINISH once more.
        if (flush == Z_FINISH && result == Z_STREAM_END)
            break;
    }
    // Frees zlib's internal state once the stream is complete.
    deflateEnd(&stream);
    return out;
}

std::string picture(std::uint32_t width, std::uint32_t height, int depth, int colourType, bool transparency)
{
    // Colour type 2 has 3 channels, 4 has 2, 6 has 4, and grey 0 and palette 3 have 1.
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // A filter byte plus the row's bits rounded up to whole bytes: 3 pixels of 1-bit grey give 1 +
    // (3 + 7) / 8 = 2.
    const std::size_t rowBytes = 1 + (std::size_t(width) * std::size_t(channels * depth) + 7) / 8;
    std::string file = signature() + header(width, height, depth, colourType, false);
    if (colourType == 3)
        file += chunk("PLTE", std::string(3, '\0'));
    if (transparency)
        file += chunk("tRNS", std::string(colourType == 2 ? 6 : colourType == 3 ? 1 : 2, '\0'));
    return file + chunk("IDAT", storedZlib(std::string(rowBytes * height, '\0'))) + chunk("IEND", "");
}

std::string rgb3x2(const std::vector<std::string>& extra)
{
    // Two rows, each with filter byte 0: the first holds bytes 0 to 8 and the second bytes 100 to
    // 108, three RGB pixels each.
    std::string rows(1, '\0');
    for (char c = 0; c < 9; ++c)
        rows += c;
    rows += '\0';
    for (char c = 100; c < 109; ++c)
        rows += c;
    std::string file = signature() + header(3, 2);
    for (const std::string& piece : extra)
        file += piece;
    return file + chunk("IDAT", deflated(rows)) + chunk("IEND", "");
}

std::string alphaRamp(int width)
{
    std::string row(1, '\0');
    for (int x = 0; x < width; ++x)
        row += {char(x), char(255 - x), char(x * 7), char(x)};
    return signature() + header(std::uint32_t(width), 1, 8, 6, false) + chunk("IDAT", deflated(row))
        + chunk("IEND", "");
}

std::string interlacedRgb(int width, int height)
{
    std::string raw;
    // Passes whose first column lies at or past the width are skipped; passes whose first row lies
    // past the height give no rows through the y loop. A 1-pixel-wide picture keeps only passes 0,
    // 2, 4 and 6.
    for (int pass = 0; pass < 7; ++pass) {
        if (width <= x0[pass])
            continue;
        for (int y = y0[pass]; y < height; y += dy[pass]) {
            raw += '\0';
            for (int x = x0[pass]; x < width; x += dx[pass])
                raw += {char(20 * x), char(20 * y), char(10 * (x + y))};
        }
    }
    return signature() + header(std::uint32_t(width), std::uint32_t(height), 8, 2, true)
        + chunk("IDAT", deflated(raw)) + chunk("IEND", "");
}

namespace {

int channelsOf(int colourType)
{
    return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

// The bytes of one row of that many pixels, its filter byte among them.
std::int64_t rowBytes(std::int64_t pixels, int depth, int colourType)
{
    // rowBytes(3, 1, 0) is 1 + (3 + 7) / 8 = 2, and rowBytes(2, 8, 2) is 1 + 48 / 8 = 7.
    return 1 + (pixels * channelsOf(colourType) * depth + 7) / 8;
}

// What the data of such a picture inflate to: a filter byte and the pixels
// of each row, pass by pass when interlaced.
std::int64_t dataBytes(int width, int height, int depth, int colourType, bool interlaced)
{
    // Without interlacing, height rows of rowBytes(width) each.
    if (!interlaced)
        return std::int64_t(height) * rowBytes(width, depth, colourType);
    std::int64_t raw = 0;
    // Each pass present contributes a ceiling of rows times a ceiling of columns; a 1 × 1 picture
    // keeps only pass 0, one row of one pixel, 2 bytes in all.
    for (int pass = 0; pass < 7; ++pass) {
        if (width > x0[pass] && height > y0[pass])
            raw += std::int64_t((height - y0[pass] + dy[pass] - 1) / dy[pass])
                * rowBytes((width - x0[pass] + dx[pass] - 1) / dx[pass], depth, colourType);
    }
    return raw;
}

} // namespace

std::string zeros(int width, int height, int depth, int colourType, bool interlaced)
{
    // Every row is a filter byte of 0 and samples of 0: zeros throughout.
    return signature() + header(std::uint32_t(width), std::uint32_t(height), depth, colourType, interlaced)
        + (colourType == 3 ? chunk("PLTE", std::string(3, '\0')) : std::string())
        + chunk("IDAT", deflatedZeros(dataBytes(width, height, depth, colourType, interlaced))) + chunk("IEND", "");
}

std::string grey(int width, int height, bool interlaced)
{
    // 8-bit grey, colour type 0.
    return zeros(width, height, 8, 0, interlaced);
}

std::string samples(int width, int height, int depth, int colourType, bool interlaced,
                    const std::vector<std::uint16_t>& values, const std::string& chunks)
{
    const int channels = channelsOf(colourType);
    // values must hold width × height × channels entries.
    if (values.size() != std::size_t(width) * std::size_t(height) * std::size_t(channels))
        throw std::runtime_error("not one sample for each channel of each pixel");
    std::string raw;
    // Rows are packed from the full-size sample array, so an interlaced pass reads its pixels at
    // their true (x, y).
    const auto addRow = [&](int y, int from, int step) {
        raw += '\0';
        // Declared inside the lambda, so each row starts with an empty bit buffer.
        unsigned bits = 0, held = 0;
        for (int x = from; x < width; x += step) {
            for (int c = 0; c < channels; ++c) {
                const std::size_t pixel = std::size_t(y) * std::size_t(width) + std::size_t(x);
                const unsigned value = values[pixel * std::size_t(channels) + std::size_t(c)];
                if (depth == 16) {
                    // 16-bit samples go out as two bytes, high byte first, bypassing the packing.
                    raw += {char(value >> 8), char(value & 0xFF)};
                    continue;
                }
                // Each sample is cut to depth bits and shifted in below the earlier ones, so the
                // first pixel lands in the high bits; at depth 8 a byte comes out at once.
                held = (held << depth) | (value & ((1u << depth) - 1));
                bits += unsigned(depth);
                if (bits == 8) {
                    raw += char(held);
                    bits = held = 0;
                }
            }
        }
        // Leftover bits move to the top of a last byte with zero padding: 2-bit grey 1, 2, 3 packs
        // to 011011 and then 01101100, 0x6C.
        if (bits > 0)
            raw += char(held << (8 - bits));
    };
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            addRow(y, 0, 1);
    } else {
        for (int pass = 0; pass < 7; ++pass) {
            // Passes are skipped as interlacedRgb skips them, so both agree with dataBytes on
            // which passes exist.
            if (width <= x0[pass])
                continue;
            for (int y = y0[pass]; y < height; y += dy[pass])
                addRow(y, x0[pass], dx[pass]);
        }
    }
    return signature() + header(std::uint32_t(width), std::uint32_t(height), depth, colourType, interlaced) + chunks
        + chunk("IDAT", deflated(raw)) + chunk("IEND", "");
}

std::string tEXt(const std::string& latin1, const std::string& keyword)
{
    // The keyword, a zero byte as separator, then the text.
    return chunk("tEXt", keyword + '\0' + latin1);
}

std::string iTXt(const std::string& utf8, const std::string& keyword)
{
    // Not compressed, no language tag, no translated keyword.
    return chunk("iTXt", keyword + std::string(5, '\0') + utf8);
}

std::string compressedITXt(const std::string& zlibStream, const std::string& keyword)
{
    // Keyword terminator, compression flag 1, compression method 0, then the two empty terminators
    // before the zlib stream.
    return chunk("iTXt", keyword + '\0' + '\1' + std::string(3, '\0') + zlibStream);
}

std::string zTXt(const std::string& zlibStream, const std::string& keyword)
{
    // Keyword terminator, then compression method 0.
    return chunk("zTXt", keyword + std::string(2, '\0') + zlibStream);
}

std::string iCCP(const std::string& zlibStream)
{
    // The profile is always named "profile", then its terminator and compression method 0.
    return chunk("iCCP", std::string("profile") + std::string(2, '\0') + zlibStream);
}

std::string descriptionChunk(const std::string& utf8)
{
    return iTXt(utf8);
}

std::string withChunkAtTheEnd(const std::string& file, const std::string& extra)
{
    // An empty IEND is 12 bytes, always the same, so the file's last 12 bytes are compared against
    // a freshly built one; any trailing bytes after IEND make it throw.
    const std::string end = chunk("IEND", "");
    if (file.size() < end.size() || file.compare(file.size() - end.size(), end.size(), end) != 0)
        throw std::runtime_error("the picture does not end in its IEND chunk");
    return file.substr(0, file.size() - end.size()) + extra + end;
}

std::string withChunksAfterTheHeader(const std::string& file, const std::string& chunks)
{
    // The IHDR type must sit at bytes 12 to 15; the chunks go in at byte 33, the end of a 25-byte
    // IHDR.
    if (file.size() < signatureBytes + ihdrChunkBytes || file.compare(signatureBytes + 4, 4, "IHDR") != 0)
        throw std::runtime_error("the picture does not begin with its IHDR chunk");
    return file.substr(0, signatureBytes + ihdrChunkBytes) + chunks + file.substr(signatureBytes + ihdrChunkBytes);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // The whole file is read in binary mode so no bytes are translated.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Writing into a truncated file replaces any earlier content; the stream is checked after the
    // write, so a failed open or write both throw.
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace png
