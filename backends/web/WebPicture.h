#pragma once

#include "core/pictures/Picture.h"

#include <string>
#include <string_view>

// Decodes a PNG file's bytes, already fetched whole, into the picture form
// the controls keep. fullAddress is the file's address as the error box
// shows it. Throws PictureError with the shared checks' reason, or libpng's
// and zlib's words for damaged data.
Picture decodePicture(std::string_view bytes, const std::string& fullAddress);

// The embedded picture's PNG bytes, compiled into the program; empty for an
// unknown name.
std::string_view embeddedPictureBytes(const char* name);
