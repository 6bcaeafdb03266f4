#pragma once

#include "core/pictures/PictureCheck.h"

#include <QImage>
#include <QString>

// Reads and decodes the picture file at path, relative to the working folder
// as the system sees it at the moment of the call. The reader is chosen by the
// file's extension in any letter case; only ".png" has one. Only a regular
// file is read, and nothing here can block or print to the terminal. Returns
// a valid image in a 32-bit format (RGB32 when opaque, ARGB32 premultiplied
// otherwise), with the file's description as its "Description" text, or
// throws PictureError; a load that runs out of memory throws it too, with
// everything it took given back.
QImage loadPictureFile(const QString& path);
