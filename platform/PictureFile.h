#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <stdexcept>

// A picture file that could not be loaded. The message names the file's full
// path and the reason.
class PictureError : public std::runtime_error
{
public:
    explicit PictureError(const QString& message);
};

// Pictures are outside input: nothing larger than this is decoded.
inline constexpr int maxPictureSide = 8192;
// The game's pictures are about 25 KB. A thousand times that leaves room for
// any picture someone may draw for the window, and reading it takes a few
// milliseconds; a larger file is refused before a byte of it is read.
inline constexpr std::int64_t maxPictureFileBytes = 32 * 1024 * 1024;
// A decoded picture takes four bytes a pixel: 128 MiB holds 5792 × 5792.
inline constexpr std::int64_t maxDecodedPictureBytes = 128 * 1024 * 1024;

// Reads and decodes the picture file at path, relative to the working folder
// as the system sees it at the moment of the call. The reader is chosen by the
// file's extension in any letter case; only ".png" has one. Only a regular
// file is read, and nothing here can block or print to the terminal. Returns
// a valid image in a 32-bit format or throws PictureError.
QImage loadPictureFile(const QString& path);
