#pragma once

#include "core/pictures/Picture.h"

#include <string>
#include <string_view>

// Decodes a PNG file's bytes, already fetched whole, into the picture form
// the controls keep. fullAddress is the file's address as the error box
// shows it. Throws PictureError with the shared checks' reason, or libpng's
// and zlib's words for damaged data.
Picture decodePicture(std::string_view bytes, const std::string& fullAddress);

// The PNG bytes of a picture that the desktop builds into the program
// ("title", "start", "icon"), as the page fetched them before main(); empty
// for an unknown name.
std::string embeddedPictureBytes(const char* name);
