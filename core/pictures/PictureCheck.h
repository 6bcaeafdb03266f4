#pragma once

// What the game checks in a picture file before anything decodes it, and
// every sentence that says why a file was refused. Pictures are outside
// input: these checks run on the file's bytes alone and know no toolkit, so
// every build of the game shares them. Strings are UTF-8.

#include "core/ErrorReport.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Nothing larger than this is decoded.
inline constexpr int maxPictureSide = 8192;
// The game's pictures are about 25 KB. A thousand times that leaves room for
// any picture someone may draw for the window, and reading it takes a few
// milliseconds; a larger file is refused before a byte of it is read.
inline constexpr std::int64_t maxPictureFileBytes = 32 * 1024 * 1024;
// What a decoded picture may take: its pixels at four bytes each (the
// Picture form), which 128 MiB holds at 5792 × 5792 or 8192 × 4096, on
// every platform alike, whatever the file's form and whatever a platform's
// decoder keeps of its own while it decodes.
inline constexpr std::int64_t maxDecodedPictureBytes = 128 * 1024 * 1024;
// A screen reader speaks the picture's description after every press that
// shows it: about half a minute of speech at most, five times the longest of
// the game's own.
inline constexpr std::size_t maxDescriptionCharacters = 200;

// A picture file that could not be loaded. The message names the file's full
// path and the reason.
class PictureError : public ReportedError
{
public:
    // A message as it stands.
    explicit PictureError(const std::string& message);
    // "Cannot open file "<path>". <reason>", with the path made visible (see
    // visibleText).
    PictureError(const std::string& path, const std::string& reason);

    // The path as the message shows it, or "" for a message as it stands.
    const std::string& shownPath() const { return report().shownPath; }
    const std::string& reason() const { return report().reason; }
};

// The message of a file that cannot be opened, for a path already made visible.
std::string cannotOpenMessage(const std::string& shownPath, const std::string& reason);

// The reasons, each a whole sentence or two.
namespace pictureReason {

enum class FileKind { Folder, Fifo, Socket, CharacterDevice, BlockDevice, Other };

std::string unknownExtension();
// The system's own words for an error, as the system gave them, made a
// sentence.
std::string systemError(const std::string& systemWords, bool workingFolderGone);
// An error for which the system has no words: its number.
std::string systemRefused(unsigned long code);
std::string notARegularFile(FileKind kind);
std::string tooLarge(std::int64_t bytes);
std::string grewWhileRead();
std::string notEnoughMemory();
// What the decoder said when it gave up; endOfFile when it ran out of bytes.
std::string cannotDecode(const std::string& decoderWords, bool endOfFile);
// The picture's compressed data would not inflate (zlib's words), or ended
// before the last row.
std::string pictureDataDamaged(const std::string& zlibWords);
std::string pictureDataEndsEarly();
// The platform's own decoder refused the picture with an error number, and
// the picture's data are whole.
std::string decoderRefused(unsigned long code);

} // namespace pictureReason

// Whether the path names a file of a kind that has a reader: ".png", in any
// letter case.
bool hasPictureExtension(std::string_view path);

// What a PNG file's header and chunks say of its picture.
struct PictureHeader
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA.
    int colourType = 0;
    bool interlaced = false;
    // A tRNS chunk: one colour, or some palette entries, are transparent.
    bool transparency = false;
};

// A PNG file that passed the checks, and the part of it a decoder gets.
struct CheckedPicture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PictureHeader header;
    // Byte ranges of the file, in order, that make the PNG stream to decode:
    // the signature, then every chunk the game uses (see checkPicture).
    std::vector<std::pair<std::size_t, std::size_t>> decoderRanges;
    // The picture's "Description" text as a listener hears it (see
    // spokenDescription).
    std::string description;
    // A palette picture's colour for each of the 256 indices, in the Picture
    // form: its entries, transparent as its tRNS chunk says, and opaque
    // black for an index beyond the palette, as libpng gives it. Every
    // decoder paints indices with these; empty for other pictures.
    std::vector<std::uint32_t> palette;
};

// Checks the whole PNG file in bytes and throws PictureError naming path
// (the full path, not yet made visible) with the reason when it will not do.
CheckedPicture checkPicture(std::string_view bytes, const std::string& path);

// Moves the decoder's ranges of the file down to its start, one after
// another, and cuts the rest: the bytes then hold the PNG stream a decoder
// gets, and nothing of the file is held twice.
void keepDecoderRanges(std::string& bytes, const CheckedPicture& picture);

// A description (UTF-8) as a listener hears it: with no control characters,
// bidirectional controls or byte-order mark, line breaks and tabs as spaces,
// no spaces at either end, and at most maxDescriptionCharacters characters,
// the last of them "…" when it was cut, never inside a character. A byte
// that is not UTF-8 is U+FFFD.
std::string spokenDescription(std::string_view utf8);
