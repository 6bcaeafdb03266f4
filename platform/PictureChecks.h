#pragma once

// What a picture file must pass before any platform's decoder sees it, and
// the reasons a refusal gives, written once for every platform. The file is
// read by the platform (each has its own way to open a file without blocking
// and to name the system's reason); the bytes are then checked here.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// A picture file that could not be loaded. The message (UTF-8) names the
// file's full path and the reason.
class PictureError : public std::runtime_error
{
public:
    explicit PictureError(const std::string& message);
};

// Pictures are outside input: nothing larger than this is decoded.
inline constexpr int maxPictureSide = 8192;
// The game's pictures are about 25 KB. A thousand times that leaves room for
// any picture someone may draw for the window, and reading it takes a few
// milliseconds; a larger file is refused before a byte of it is read.
inline constexpr std::int64_t maxPictureFileBytes = 32 * 1024 * 1024;
// A decoded picture takes four bytes a pixel: 128 MiB holds 5792 × 5792.
inline constexpr std::int64_t maxDecodedPictureBytes = 128 * 1024 * 1024;

// Throws the PictureError for the file at fullPath: "Cannot open file
// "<fullPath>". <reason>".
[[noreturn]] void refusePicture(const std::string& fullPath, const std::string& reason);

// Whether the path names a file of a kind that has a reader: ".png", in any
// letter case. The reason to give when it does not.
bool hasPictureExtension(const std::string& path);
extern const char* const unknownExtensionReason;

// What stands in a picture's place when it is not a regular file.
enum class FileKind { Folder, NamedPipe, Socket, CharacterDevice, BlockDevice, Other };
std::string fileKindReason(FileKind kind);
// A file of more than maxPictureFileBytes.
std::string tooLargeReason(std::int64_t bytes);

// What the checks found out about sound PNG bytes.
struct PngFacts
{
    int width = 0;
    int height = 0;
    // The "Description" text (tEXt, or uncompressed iTXt), as UTF-8.
    std::string description;
};

// Checks PNG bytes: the signature; a walk over the chunks that finds the
// damage a decoder would only stumble over (a chunk that claims more bytes
// than the file holds, a chunk type that is not four letters, a critical
// chunk whose checksum does not match, no header first); then the picture's
// sides and the memory it needs decoded. Returns "" and fills facts when the
// bytes may be decoded, or the reason to refuse them. A damaged ancillary
// chunk is left to the decoder, which sets it aside.
std::string checkPngBytes(const unsigned char* bytes, std::size_t size, PngFacts& facts);
