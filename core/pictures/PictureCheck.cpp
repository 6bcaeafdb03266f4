#include "core/pictures/PictureCheck.h"

#include "core/ErrorText.h"
#include "core/pictures/Picture.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t signatureBytes = 8, headerBytes = 8, crcBytes = 4, ihdrBytes = 13;
constexpr unsigned char pngSignature[signatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// Bytes in MiB to one decimal, or to as many more as it takes to show a
// figure past the bound as more than the bound: 134250496 bytes are
// "128.03", never "128.0".
std::string mebibytes(std::int64_t bytes, std::int64_t bound)
{
    const double value = double(bytes) / (1024 * 1024), boundValue = double(bound) / (1024 * 1024);
    char text[48];
    for (int decimals = 1;; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        if (bytes <= bound || std::strtod(text, nullptr) > boundValue || decimals == 9)
            return text;
    }
}

[[noreturn]] void refuse(const std::string& path, const std::string& reason)
{
    throw PictureError(path, reason);
}

// A chunk type as the player can read it: the four bytes in hexadecimal.
std::string hexBytes(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", unsigned(static_cast<unsigned char>(c)));
        if (!text.empty())
            text += ' ';
        text += pair;
    }
    return text;
}

bool isChunkType(std::string_view type)
{
    return std::all_of(type.begin(), type.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// The CRC-32 of PNG (and zlib), by table: the checks take no library, so
// that every build has them as they are.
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

bool crcMatches(std::string_view bytes, std::size_t at, std::size_t length)
{
    const std::uint32_t crc = crc32(reinterpret_cast<const unsigned char*>(bytes.data() + at + 4), 4 + length);
    return crc == bigEndian32(bytes, at + headerBytes + length);
}

// A description as a listener is given it, built a character at a time.
// Control characters, NUL, the bidirectional controls and the byte-order mark
// are dropped: none of them shows in the text a sighted player would read,
// and spoken as a code ("<U+202E>") each would tell a listener nothing of the
// picture, while some clients stop reading at a NUL and an open isolate
// reorders whatever is read after it. Line breaks and tabs become spaces, so
// that the words on either side stay apart, and spaces at either end go.
class SpokenDescription
{
public:
    // False once the bound is passed: nothing more can change the text.
    bool add(char32_t c)
    {
        const bool afterCarriageReturn = m_afterCarriageReturn;
        m_afterCarriageReturn = c == 0x0D;
        if (c == 0x0A && afterCarriageReturn)
            return true; // CR LF is one line break
        if (c == 0x20 || isBreakOrTab(c)) {
            ++m_pendingSpaces;
            return true;
        }
        if (isDropped(c))
            return true;
        if (m_characters > 0) {
            for (; m_pendingSpaces > 0; --m_pendingSpaces) {
                if (!put(0x20))
                    return false;
            }
        }
        m_pendingSpaces = 0;
        return put(c);
    }

    std::string text() const { return m_cut ? m_text.substr(0, m_cutAt) + "\u2026" : m_text; }

private:
    static bool isBreakOrTab(char32_t c)
    {
        return (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    }
    static bool isDropped(char32_t c)
    {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
            || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
    }
    bool put(char32_t c)
    {
        if (m_characters == maxDescriptionCharacters - 1)
            m_cutAt = m_text.size();
        if (++m_characters > maxDescriptionCharacters) {
            m_cut = true;
            return false;
        }
        appendUtf8(m_text, c);
        return true;
    }

    std::string m_text;
    std::size_t m_characters = 0;
    std::size_t m_pendingSpaces = 0;
    std::size_t m_cutAt = 0;
    bool m_afterCarriageReturn = false;
    bool m_cut = false;
};

std::string spokenLatin1(std::string_view latin1)
{
    SpokenDescription spoken;
    for (const char c : latin1) {
        if (!spoken.add(static_cast<unsigned char>(c)))
            break;
    }
    return spoken.text();
}

// The text of an uncompressed "Description" chunk (tEXt, or iTXt without
// compression), bounded; nothing for any other chunk.
bool descriptionIn(std::string_view type, std::string_view data, std::string& description)
{
    static constexpr std::string_view keyword = "Description";
    if (data.size() <= keyword.size() || data.substr(0, keyword.size()) != keyword || data[keyword.size()] != '\0')
        return false;
    std::string_view rest = data.substr(keyword.size() + 1);
    if (type == "tEXt") {
        description = spokenLatin1(rest);
        return true;
    }
    if (type != "iTXt" || rest.size() < 2 || rest[0] != 0)
        return false;
    rest.remove_prefix(2); // the compression flag (0: none) and method
    for (int field = 0; field < 2; ++field) { // language tag, translated keyword
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos)
            return false;
        rest.remove_prefix(end + 1);
    }
    description = spokenDescription(rest);
    return true;
}

} // namespace

PictureError::PictureError(const std::string& message)
    : ReportedError({message, {}, {}})
{
}

PictureError::PictureError(const std::string& path, const std::string& reason)
    : ReportedError({cannotOpenMessage(visibleText(path), reason), visibleText(path), reason})
{
}

std::string cannotOpenMessage(const std::string& shownPath, const std::string& reason)
{
    return "Cannot open file \"" + shownPath + "\". " + reason;
}

namespace pictureReason {

std::string unknownExtension()
{
    return "Unknown picture file extension.";
}

std::string systemError(const std::string& systemWords, bool workingFolderGone)
{
    // Some systems end their words with a stop of their own (Windows, in
    // English or in Japanese), others never do.
    std::string reason = systemWords;
    const auto endsWith = [&](std::string_view end) {
        return reason.size() >= end.size() && reason.compare(reason.size() - end.size(), end.size(), end) == 0;
    };
    if (!endsWith(".") && !endsWith("\u3002"))
        reason += '.';
    if (workingFolderGone)
        reason += " The working folder no longer exists.";
    return reason;
}

std::string systemRefused(unsigned long code)
{
    return "The system refused it (error " + std::to_string(code) + "), without saying why.";
}

std::string notARegularFile(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder: return "It is a folder, not a picture file.";
    case FileKind::Fifo: return "It is a named pipe (FIFO), not a picture file.";
    case FileKind::Socket: return "It is a socket, not a picture file.";
    case FileKind::CharacterDevice: return "It is a character device, not a picture file.";
    case FileKind::BlockDevice: return "It is a block device, not a picture file.";
    case FileKind::Other: break;
    }
    return "It is not a regular file.";
}

std::string tooLarge(std::int64_t bytes)
{
    return "The file holds " + number(bytes) + " bytes, more than the " + number(maxPictureFileBytes) + " bytes ("
        + number(maxPictureFileBytes / (1024 * 1024)) + " MiB) a picture file may have.";
}

std::string grewWhileRead()
{
    // How large it has grown by now is not known: only that it passed the bound.
    return "The file grew while it was read, to more than the " + number(maxPictureFileBytes) + " bytes ("
        + number(maxPictureFileBytes / (1024 * 1024)) + " MiB) a picture file may have.";
}

std::string notEnoughMemory()
{
    return "There is not enough memory to read it.";
}

std::string cannotDecode(const std::string& decoderWords, bool endOfFile)
{
    if (endOfFile)
        return "The file is damaged: it ends before the picture is complete.";
    // libpng names the chunk first when a chunk is at fault: "IDAT: CRC error".
    if (decoderWords.size() > 6 && decoderWords.compare(4, 2, ": ") == 0)
        return "The file is damaged: its " + decoderWords.substr(0, 4) + " chunk cannot be decoded ("
            + decoderWords.substr(6) + ").";
    return "The file is damaged: its picture cannot be decoded (" + decoderWords + ").";
}

std::string pictureDataDamaged(const std::string& zlibWords)
{
    return cannotDecode("IDAT: " + zlibWords, false);
}

std::string pictureDataEndsEarly()
{
    return cannotDecode("IDAT: not enough image data", false);
}

std::string decoderRefused(unsigned long code)
{
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", code);
    return std::string("The file is damaged: the system's PNG reader cannot decode its picture (error ") + number
        + ").";
}

} // namespace pictureReason

namespace {

// Whether a header is one libpng takes: a header it refuses is refused
// before anything after it is read, in the decoder's words.
bool soundHeader(std::string_view ihdr)
{
    const auto byte = [&](std::size_t i) { return int(static_cast<unsigned char>(ihdr[i])); };
    const std::uint32_t width = bigEndian32(ihdr, 0), height = bigEndian32(ihdr, 4);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return false;
    const int depth = byte(8);
    const bool upTo8 = depth == 1 || depth == 2 || depth == 4 || depth == 8;
    bool depthFits = false;
    switch (byte(9)) {
    case 0: depthFits = upTo8 || depth == 16; break; // grey
    case 3: depthFits = upTo8; break; // palette
    case 2: // RGB
    case 4: // grey and alpha
    case 6: // RGBA
        depthFits = depth == 8 || depth == 16;
        break;
    }
    // Compression and filter method 0, interlace method 0 or 1 (Adam7).
    return depthFits && byte(10) == 0 && byte(11) == 0 && byte(12) <= 1;
}

// What the chunks before the picture data say of its palette, as libpng,
// the PNG reference decoder, reads them: which it refuses, which it passes
// over, and which it takes.
class PaletteChunks
{
public:
    explicit PaletteChunks(const PictureHeader& header)
        : m_header(header)
    {
    }

    // A PLTE chunk, or the reason the picture cannot be decoded for it.
    std::string palette(std::string_view data, bool afterPictureData)
    {
        if (m_havePalette)
            return pictureReason::cannotDecode("PLTE: duplicate", false);
        // One after the picture data comes too late to be used; one in a
        // grey picture has nothing to colour. Both are passed over.
        if (afterPictureData)
            return {};
        m_havePalette = true;
        if ((m_header.colourType & 2) == 0)
            return {};
        const bool indexed = m_header.colourType == 3;
        if (data.size() > 3 * 256 || data.size() % 3 != 0)
            return indexed ? pictureReason::cannotDecode("PLTE: invalid", false) : std::string();
        // Entries beyond what the bit depth can index are never used.
        std::size_t entries = data.size() / 3;
        if (indexed && m_header.bitDepth < 8)
            entries = std::min<std::size_t>(entries, std::size_t(1) << m_header.bitDepth);
        if (entries == 0)
            return pictureReason::cannotDecode("PLTE: empty", false);
        m_entries.assign(data.begin(), data.begin() + std::ptrdiff_t(3 * entries));
        return {};
    }

    // A tRNS chunk of a palette picture whose checksum matches: the opacity
    // of the first entries, when it stands after the palette and before the
    // picture data and has no more values than the palette has entries;
    // else passed over.
    void transparency(std::string_view data, bool afterPictureData)
    {
        if (m_header.colourType != 3 || afterPictureData || m_haveOpacities || m_entries.empty() || data.empty()
            || data.size() > m_entries.size() / 3)
            return;
        m_haveOpacities = true;
        m_opacities.assign(data.begin(), data.end());
    }

    // The picture data begin: the reason a palette picture without its
    // palette cannot be decoded.
    std::string pictureData() const
    {
        if (m_header.colourType == 3 && !m_havePalette)
            return "The file is damaged: it has no palette (PLTE chunk) before its picture data.";
        return {};
    }

    // Each index's colour in the Picture form: the palette's entries with
    // the opacities given, the rest opaque, and opaque black for every index
    // beyond the palette, as libpng gives it.
    std::vector<std::uint32_t> colours() const
    {
        std::vector<std::uint32_t> colours(256, 0xFF000000u);
        for (std::size_t i = 0; i < m_entries.size() / 3; ++i) {
            const auto byte = [](char c) { return std::uint32_t(static_cast<unsigned char>(c)); };
            const std::uint32_t opacity = i < m_opacities.size() ? byte(m_opacities[i]) : 0xFF;
            const auto channel = [&](std::size_t c) { return byte(m_entries[3 * i + c]); };
            colours[i] = premultipliedPixel(opacity << 24 | channel(0) << 16 | channel(1) << 8 | channel(2));
        }
        return colours;
    }

private:
    const PictureHeader& m_header;
    bool m_havePalette = false;
    bool m_haveOpacities = false;
    std::string m_entries;
    std::string m_opacities;
};

} // namespace

// The walk over the chunks finds the damage a decoder would only stumble
// over: a chunk that claims more bytes than the file holds (libpng would first
// reserve them all, gigabytes for a file of a few dozen bytes), a chunk type
// that is not four letters, or a critical chunk whose checksum does not match
// (libpng checks it only after decoding the damaged data, and then blames the
// data). A palette that libpng refuses, a palette picture without one, and
// the end before any picture data are refused here too, in the words every
// platform then gives: the system's reader on Windows has only a number for
// them.
//
// The decoder then gets the signature, the critical chunks and tRNS, and
// nothing else: the game shows the pixels and their transparency and lets a
// screen reader speak the "Description" text, which is taken here. Every
// other ancillary chunk is left out unread, however damaged or large: a
// compressed text or colour profile (zTXt, iTXt, iCCP) may inflate to
// gigabytes from a file of a megabyte, and nothing in the game would look at
// it. A picture whose description is compressed loads without it; the game's
// own descriptions are stored uncompressed.
CheckedPicture checkPicture(std::string_view bytes, const std::string& path)
{
    if (bytes.size() < signatureBytes || std::memcmp(bytes.data(), pngSignature, signatureBytes) != 0)
        refuse(path, "It is not a PNG picture: the file does not begin with the PNG signature.");

    CheckedPicture picture;
    picture.decoderRanges.emplace_back(0, signatureBytes);
    const auto keep = [&](std::size_t from, std::size_t length) {
        auto& last = picture.decoderRanges.back();
        if (last.first + last.second == from)
            last.second += length;
        else
            picture.decoderRanges.emplace_back(from, length);
    };

    bool header = false;
    bool soundHeader = false;
    bool pictureData = false;
    PaletteChunks palette(picture.header);
    // What a decoder would refuse in the order of the chunks, given once the
    // picture's size has passed: the size is what libpng tells first.
    std::string orderReason;
    const auto refuseLater = [&](const std::string& reason) {
        if (orderReason.empty())
            orderReason = reason;
    };
    for (std::size_t at = signatureBytes; at + headerBytes <= bytes.size();) {
        const std::uint64_t length = bigEndian32(bytes, at);
        const std::string_view type = bytes.substr(at + 4, 4);
        if (!isChunkType(type))
            refuse(path, "The file is damaged: the chunk at byte " + number(std::int64_t(at)) + " has the type "
                             + hexBytes(type) + " (hexadecimal), which is not four letters.");
        if (length + headerBytes + crcBytes > bytes.size() - at)
            refuse(path, "The file is damaged: its " + std::string(type) + " chunk runs past the end of the file.");
        const bool critical = type[0] >= 'A' && type[0] <= 'Z';
        if (critical && !crcMatches(bytes, at, std::size_t(length)))
            refuse(path, "The file is damaged: its " + std::string(type) + " chunk does not match its checksum (CRC).");
        const std::string_view data = bytes.substr(at + headerBytes, std::size_t(length));
        if (at == signatureBytes) {
            if (type != "IHDR" || length != ihdrBytes)
                refuse(path, "The file is damaged: it does not begin with its header chunk (IHDR).");
            picture.width = bigEndian32(bytes, at + headerBytes);
            picture.height = bigEndian32(bytes, at + headerBytes + 4);
            picture.header.width = picture.width;
            picture.header.height = picture.height;
            picture.header.bitDepth = static_cast<unsigned char>(bytes[at + headerBytes + 8]);
            picture.header.colourType = static_cast<unsigned char>(bytes[at + headerBytes + 9]);
            picture.header.interlaced = bytes[at + headerBytes + 12] != 0;
            header = true;
            soundHeader = ::soundHeader(data);
        }
        // A header the decoder refuses is all it tells of.
        if (soundHeader && type == "PLTE")
            refuseLater(palette.palette(data, pictureData));
        else if (soundHeader && type == "tRNS" && crcMatches(bytes, at, std::size_t(length)))
            palette.transparency(data, pictureData);
        else if (soundHeader && type == "IDAT" && !pictureData)
            refuseLater(palette.pictureData());
        else if (soundHeader && type == "IEND" && !pictureData)
            refuseLater(pictureReason::cannotDecode("IEND: out of place", false));
        if (type == "tRNS")
            picture.header.transparency = true;
        if (type == "IDAT")
            pictureData = true;
        const std::size_t whole = headerBytes + std::size_t(length) + crcBytes;
        if (critical || type == "tRNS")
            keep(at, whole);
        else if ((type == "tEXt" || type == "iTXt") && crcMatches(bytes, at, std::size_t(length)))
            descriptionIn(type, data, picture.description);
        if (type == "IEND")
            break;
        at += whole;
    }
    if (!header)
        refuse(path, "The file is damaged: it ends before its header chunk (IHDR) is complete.");

    const std::int64_t width = std::min<std::uint32_t>(picture.width, INT_MAX);
    const std::int64_t height = std::min<std::uint32_t>(picture.height, INT_MAX);
    if (width > maxPictureSide || height > maxPictureSide)
        refuse(path, "The picture is " + number(width) + " × " + number(height) + " pixels, larger than "
                         + number(maxPictureSide) + " × " + number(maxPictureSide) + ".");
    const std::int64_t needed = width * height * 4;
    if (needed > maxDecodedPictureBytes)
        refuse(path, "The picture is " + number(width) + " × " + number(height) + " pixels and needs "
                         + mebibytes(needed, maxDecodedPictureBytes) + " MiB to decode, more than the "
                         + number(maxDecodedPictureBytes / (1024 * 1024)) + " MiB allowed.");
    if (!orderReason.empty())
        refuse(path, orderReason);
    if (picture.header.colourType == 3)
        picture.palette = palette.colours();
    return picture;
}

void keepDecoderRanges(std::string& bytes, const CheckedPicture& picture)
{
    // The ranges are in the file's order and never overlap, so each moves
    // down to where the ones before it end.
    std::size_t kept = 0;
    for (const auto& [from, length] : picture.decoderRanges) {
        std::memmove(bytes.data() + kept, bytes.data() + from, length);
        kept += length;
    }
    bytes.resize(kept);
}

std::string spokenDescription(std::string_view utf8)
{
    SpokenDescription spoken;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [c, length] = firstCharacter(utf8.substr(at));
        if (!spoken.add(c))
            break;
        at += length;
    }
    return spoken.text();
}

bool hasPictureExtension(std::string_view path)
{
    const std::size_t name = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (name != std::string_view::npos && dot < name))
        return false;
    const std::string_view extension = path.substr(dot + 1);
    return extension.size() == 3 && std::tolower(static_cast<unsigned char>(extension[0])) == 'p'
        && std::tolower(static_cast<unsigned char>(extension[1])) == 'n'
        && std::tolower(static_cast<unsigned char>(extension[2])) == 'g';
}
