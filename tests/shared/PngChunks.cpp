/*
 * Puts PNG files together as byte strings. Every chunk goes through chunkWithCrc, which frames the
 * data with its big-endian length, its type and a checksum. chunk supplies the correct CRC, so a
 * damaged chunk comes only from calling chunkWithCrc directly. The picture builders join the
 * signature, the header, any extra chunks, an IDAT of stored zlib blocks and an empty IEND.
 */
#include "shared/PngChunks.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace png {

// This is a bitwise reflected CRC-32: the register starts at all ones, each byte is shifted out
// low bit first, and the result is inverted. chunk runs it over the type and data, never over the
// length.
std::uint32_t crc(const std::string& bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// The most significant byte comes first, and each char keeps the low eight bits of its shift, so
// 13 gives 00 00 00 0D.
std::string bigEndian(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string signature()
{
    return std::string("\x89PNG\r\n\x1a\n", 8);
}

std::string chunkWithCrc(const std::string& type, const std::string& data, std::uint32_t checksum)
{
    return bigEndian(std::uint32_t(data.size())) + type + data + bigEndian(checksum);
}

std::string chunk(const std::string& type, const std::string& data)
{
    return chunkWithCrc(type, data, crc(type + data));
}

std::string header(std::uint32_t width, std::uint32_t height, int depth, int colourType, bool interlaced)
{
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
    // Each block holds at most 65535 bytes. An empty raw still makes one final empty block,
    // because the first pass has length 0 and is therefore the last.
    for (std::size_t at = 0;;) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + length == raw.size();
        zlib += char(last ? 1 : 0);
        // LEN is written little-endian, followed by NLEN, its ones' complement, which readers
        // check against it.
        zlib += {char(length & 0xFF), char(length >> 8), char(~length & 0xFF), char((~length >> 8) & 0xFF)};
        zlib += raw.substr(at, length);
        at += length;
        if (last)
            break;
    }
    // Adler-32 is kept modulo 65521; for an empty raw it stays at 1.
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
    // A row is a filter byte plus the row's bits rounded up to whole bytes. For example, 3 RGB
    // pixels at depth 8 give 1 + 9 = 10.
    const std::size_t rowBytes = 1 + (std::size_t(width) * std::size_t(channels * depth) + 7) / 8;
    const std::string raw(rowBytes * height, '\0');

    std::string file = signature() + header(width, height, depth, colourType, false);
    // A palette picture needs a PLTE chunk; a single black entry covers the all-zero samples.
    if (colourType == 3)
        file += chunk("PLTE", std::string(3, '\0'));
    if (transparency)
        file += chunk("tRNS", std::string(colourType == 2 ? 6 : colourType == 3 ? 1 : 2, '\0'));
    return file + chunk("IDAT", storedZlib(raw)) + chunk("IEND", "");
}

std::string rgb3x2(const std::vector<std::string>& extra)
{
    std::string rows;
    rows += '\0';
    for (char c = 0; c < 9; ++c)
        rows += c;
    rows += '\0';
    for (char c = 100; c < 109; ++c)
        rows += c;
    std::string file = signature() + header(3, 2, 8, 2, false);
    for (const std::string& piece : extra)
        file += piece;
    return file + chunk("IDAT", storedZlib(rows)) + chunk("IEND", "");
}

std::string withChunkAtTheEnd(const std::string& file, const std::string& extra)
{
    const std::string end = chunk("IEND", "");
    // The file must end in exactly the empty IEND chunk that chunk makes. Any other ending throws,
    // so nothing is inserted in the wrong place.
    if (file.size() < end.size() || file.compare(file.size() - end.size(), end.size(), end) != 0)
        throw std::runtime_error("the picture does not end in its IEND chunk");
    return file.substr(0, file.size() - end.size()) + extra + end;
}

std::string descriptionChunk(const std::string& utf8)
{
    return iTXt(utf8);
}

std::string tEXt(const std::string& latin1, const std::string& keyword)
{
    // The text bytes go in unchanged; nothing here converts them to Latin-1.
    return chunk("tEXt", keyword + '\0' + latin1);
}

std::string iTXt(const std::string& utf8, const std::string& keyword)
{
    // Keyword, NUL, no compression, method 0, no language, no translation.
    return chunk("iTXt", keyword + std::string(5, '\0') + utf8);
}

std::string compressedITXt(const std::string& zlibStream, const std::string& keyword)
{
    return chunk("iTXt", keyword + std::string("\0\1\0\0\0", 5) + zlibStream);
}

std::string zTXt(const std::string& zlibStream, const std::string& keyword)
{
    return chunk("zTXt", keyword + std::string(2, '\0') + zlibStream);
}

std::string iCCP(const std::string& zlibStream)
{
    return chunk("iCCP", std::string("profile") + std::string(2, '\0') + zlibStream);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Write errors are checked only once the stream has been flushed.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace png
