/*
 * Assembles PNG files byte by byte for the tests. chunk wraps data with its big-endian length and
 * a checksum over type and data. picture strings together a signature, IHDR, optional PLTE and
 * tRNS, an IDAT of all-zero rows in stored zlib blocks, and IEND. withChunkAtTheEnd splices extra
 * chunks in before that IEND.
 */
#include "support/PngChunks.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace png {

namespace {

// The CRC-32 of PNG chunks.
std::uint32_t crc(const std::string& bytes)
{
    // Bitwise, one byte at a time over the chunk's type and data, with the start value and final
    // inversion of the CRC-32 that PNG uses.
    std::uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

} // namespace

std::string bigEndian(std::uint32_t value)
{
    // Most significant byte first: 0x01020304 gives the bytes 01 02 03 04.
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string signature()
{
    return std::string("\x89PNG\r\n\x1a\n", 8);
}

std::string chunk(const std::string& type, const std::string& data)
{
    return bigEndian(std::uint32_t(data.size())) + type + data + bigEndian(crc(type + data));
}

std::string header(std::uint32_t width, std::uint32_t height)
{
    return chunk("IHDR", bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5));
}

std::string storedZlib(const std::string& raw)
{
    // Stored blocks, and the Adler-32 of what they hold.
    std::string zlib("\x78\x01", 2);
    for (std::size_t at = 0;;) {
        // A block holds at most 65535 bytes; an empty raw still gives one last block of length 0,
        // because the loop body runs before its check.
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + length == raw.size();
        zlib += char(last ? 1 : 0);
        // The length little-endian, then its one's complement: length 5 gives 05 00 FA FF.
        zlib += {char(length & 0xFF), char(length >> 8), char(~length & 0xFF), char((~length >> 8) & 0xFF)};
        zlib += raw.substr(at, length);
        at += length;
        if (last)
            break;
    }
    std::uint32_t a = 1, b = 0;
    for (const unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return zlib + bigEndian((b << 16) | a);
}

std::string picture(std::uint32_t width, std::uint32_t height, int depth, int colourType, bool transparency)
{
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // A filter byte of 0, then the row's bits rounded up to whole bytes: width 3, RGB, depth 8
    // gives 1 + 9 = 10; width 3, grey, depth 1 gives 1 + 1 = 2.
    const std::size_t rowBytes = 1 + (std::size_t(width) * std::size_t(channels * depth) + 7) / 8;
    const std::string raw(rowBytes * height, '\0');
    const std::string zlib = storedZlib(raw);

    std::string file = signature();
    file += chunk("IHDR", bigEndian(width) + bigEndian(height)
                              + std::string{char(depth), char(colourType), '\0', '\0', '\0'});
    if (colourType == 3)
        file += chunk("PLTE", std::string(3, '\0'));
    if (transparency)
        file += chunk("tRNS", std::string(colourType == 2 ? 6 : colourType == 3 ? 1 : 2, '\0'));
    return file + chunk("IDAT", zlib) + chunk("IEND", "");
}

std::string withChunkAtTheEnd(const std::string& file, const std::string& extra)
{
    const std::string end = chunk("IEND", "");
    // The file must end in the 12 bytes of an empty IEND chunk; otherwise this throws.
    if (file.size() < end.size() || file.compare(file.size() - end.size(), end.size(), end) != 0)
        throw std::runtime_error("the picture does not end in its IEND chunk");
    return file.substr(0, file.size() - end.size()) + extra + end;
}

std::string descriptionChunk(const std::string& utf8)
{
    // Keyword, NUL, no compression, method 0, no language, no translation.
    return chunk("iTXt", std::string("Description") + std::string(5, '\0') + utf8);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // Reads to the end in binary mode, so no line endings are translated.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace png
