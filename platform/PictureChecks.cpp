/*
 * Checks a picture file's path and bytes before any decoder sees them, and words each refusal.
 * refusePicture throws a PictureError that puts the file's path before a reason, which the helpers
 * here supply. checkPngBytes walks the chunks from the signature up to IEND and takes the header's
 * sides and any Description text on the way. It then applies the side and memory limits.
 */
#include "platform/PictureChecks.h"

#include <algorithm>
#include <array>
#include <cstdio>

PictureError::PictureError(const std::string& message)
    : std::runtime_error(message)
{
}

void refusePicture(const std::string& fullPath, const std::string& reason)
{
    throw PictureError("Cannot open file \"" + fullPath + "\". " + reason);
}

const char* const unknownExtensionReason = "Unknown picture file extension.";

bool hasPictureExtension(const std::string& path)
{
    // The extension of the last path element, whichever slash separates them.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // Exactly three characters must follow the last dot. "pic.PNG" has size 7 and its dot at 3, so
    // it passes and becomes "png"; "pic.jpeg" and a name with no dot fail.
    if (dot == std::string::npos || name.size() - dot != 4)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == "png";
}

std::string fileKindReason(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder:
        return "It is a folder, not a picture file.";
    case FileKind::NamedPipe:
        return "It is a named pipe (FIFO), not a picture file.";
    case FileKind::Socket:
        return "It is a socket, not a picture file.";
    case FileKind::CharacterDevice:
        return "It is a character device, not a picture file.";
    case FileKind::BlockDevice:
        return "It is a block device, not a picture file.";
    case FileKind::Other:
        break;
    }
    return "It is not a regular file.";
}

std::string tooLargeReason(std::int64_t bytes)
{
    // With the 32 MiB limit, this reads "... more than the 33554432 bytes (32 MiB) ...".
    return "The file holds " + std::to_string(bytes) + " bytes, more than the " + std::to_string(maxPictureFileBytes)
        + " bytes (" + std::to_string(maxPictureFileBytes / (1024 * 1024)) + " MiB) a picture file may have.";
}

namespace {

std::uint32_t bigEndian(const unsigned char* at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | std::uint32_t(at[3]);
}

// The CRC-32 of PNG (and zlib), by table.
std::uint32_t crc32(const unsigned char* bytes, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A chunk type as the player can read it: the four bytes in hexadecimal.
std::string hexBytes(const unsigned char* bytes)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

std::string latin1ToUtf8(const unsigned char* bytes, std::size_t size)
{
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // Each byte is a Latin-1 code point: below 0x80 it is copied, otherwise it becomes two
        // UTF-8 bytes, so 0xE9 gives 0xC3 0xA9.
        if (bytes[i] < 0x80) {
            out += char(bytes[i]);
        } else {
            out += char(0xC0 | (bytes[i] >> 6));
            out += char(0x80 | (bytes[i] & 0x3F));
        }
    }
    return out;
}

// The description held by a tEXt or an uncompressed iTXt chunk, if it is one.
void readDescription(const std::string& type, const unsigned char* data, std::size_t length, std::string& out)
{
    static const std::string key = "Description";
    // The keyword must be "Description" followed by its NUL. A chunk of 11 bytes or fewer is
    // skipped, and out keeps its earlier text.
    if (length <= key.size() || std::string(reinterpret_cast<const char*>(data), key.size()) != key
        || data[key.size()] != 0)
        return;
    std::size_t at = key.size() + 1;
    if (type == "tEXt") {
        out = latin1ToUtf8(data + at, length - at);
        return;
    }
    // iTXt: compression flag, method, language tag, translated keyword, text.
    if (at + 2 > length || data[at] != 0)
        return;
    // The flag was 0, meaning uncompressed; the flag and the method byte are skipped.
    at += 2;
    // Two NUL-ended fields, the language tag and the translated keyword, are skipped; a field
    // without its NUL leaves out unchanged.
    for (int field = 0; field < 2; ++field) {
        while (at < length && data[at] != 0)
            ++at;
        if (at >= length)
            return;
        ++at;
    }
    out.assign(reinterpret_cast<const char*>(data + at), length - at);
}

} // namespace

std::string checkPngBytes(const unsigned char* png, std::size_t size, PngFacts& facts)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || !std::equal(signature, signature + 8, png))
        return "It is not a PNG picture: the file does not begin with the PNG signature.";

    constexpr std::size_t signatureBytes = 8, headerBytes = 8, crcBytes = 4, ihdrBytes = 13;
    bool haveHeader = false;
    std::int64_t width = 0, height = 0;
    // The walk goes on while a whole length-and-type header fits; fewer trailing bytes end it
    // silently.
    for (std::size_t at = signatureBytes; at + headerBytes <= size;) {
        // Held in 64 bits, so length plus the twelve bytes of header and CRC cannot overflow.
        const std::uint64_t length = bigEndian(png + at);
        const unsigned char* typeBytes = png + at + 4;
        if (!isLetter(typeBytes[0]) || !isLetter(typeBytes[1]) || !isLetter(typeBytes[2]) || !isLetter(typeBytes[3]))
            return "The file is damaged: the chunk at byte " + std::to_string(at) + " has the type "
                + hexBytes(typeBytes) + " (hexadecimal), which is not four letters.";
        const std::string type(reinterpret_cast<const char*>(typeBytes), 4);
        // size - at cannot wrap, since at + 8 <= size. For example, size 100, at 80 and length 20
        // need 32 bytes but only 20 remain, so the chunk is refused.
        if (length + headerBytes + crcBytes > size - at)
            return "The file is damaged: its " + type + " chunk runs past the end of the file.";
        // An uppercase first letter marks a critical chunk. Its CRC covers the four type bytes and
        // the data, and it is stored right after the data.
        const bool critical = typeBytes[0] >= 'A' && typeBytes[0] <= 'Z';
        if (critical && crc32(typeBytes, 4 + length) != bigEndian(png + at + headerBytes + length))
            return "The file is damaged: its " + type + " chunk does not match its checksum (CRC).";
        if (at == signatureBytes) {
            if (type != "IHDR" || length != ihdrBytes)
                return "The file is damaged: it does not begin with its header chunk (IHDR).";
            // Sides beyond a signed int are reported as its largest value.
            width = std::min<std::int64_t>(bigEndian(png + at + 8), 0x7FFFFFFF);
            height = std::min<std::int64_t>(bigEndian(png + at + 12), 0x7FFFFFFF);
            haveHeader = true;
        }
        if (type == "tEXt" || type == "iTXt")
            readDescription(type, png + at + headerBytes, std::size_t(length), facts.description);
        if (type == "IEND")
            break;
        at += headerBytes + length + crcBytes;
    }
    // An 8-byte file never enters the loop and lands here, as does a header that gives a zero
    // side.
    if (!haveHeader || width <= 0 || height <= 0)
        return "The file is damaged: it ends before its header chunk (IHDR) is complete.";
    const std::string sides = std::to_string(width) + " × " + std::to_string(height) + " pixels";
    if (width > maxPictureSide || height > maxPictureSide)
        return "The picture is " + sides + ", larger than " + std::to_string(maxPictureSide) + " × "
            + std::to_string(maxPictureSide) + ".";
    // At most 8192 × 8192 × 4, which fits in 64 bits. For example, 6000 × 6000 needs 144000000
    // bytes, printed as 137.3 MiB, which is over the limit.
    const std::int64_t needed = width * height * 4;
    if (needed > maxDecodedPictureBytes) {
        char mib[32];
        std::snprintf(mib, sizeof mib, "%.1f", double(needed) / (1024 * 1024));
        return "The picture is " + sides + " and needs " + mib + " MiB to decode, more than the "
            + std::to_string(maxDecodedPictureBytes / (1024 * 1024)) + " MiB allowed.";
    }
    // The sides are stored only when every check has passed; the empty string returned means the
    // bytes may be decoded.
    facts.width = int(width);
    facts.height = int(height);
    return {};
}
