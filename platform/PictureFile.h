#pragma once

#include <QImage>
#include <QString>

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

// Reads and decodes the picture file at path (relative to the working folder).
// The reader is chosen by the file's extension in any letter case; only ".png"
// has one. Returns a valid image or throws PictureError.
QImage loadPictureFile(const QString& path);
