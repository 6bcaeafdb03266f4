#pragma once

#include <QImage>
#include <QString>

#include "platform/PictureChecks.h"

// Reads and decodes the picture file at path, relative to the working folder
// as the system sees it at the moment of the call. The reader is chosen by the
// file's extension in any letter case; only ".png" has one. Only a regular
// file is read, and nothing here can block or print to the terminal. Returns
// a valid image in a 32-bit format or throws PictureError.
QImage loadPictureFile(const QString& path);
