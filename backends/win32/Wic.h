#pragma once

#include "core/pictures/Picture.h"
#include "core/pictures/PictureCheck.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The bits a pixel in which WIC's PNG decoder keeps a picture of this
// header: it decodes the whole picture into memory of its own, in the
// form closest to the file's, before anything is copied out of it. A
// transparent colour (tRNS) beside RGB, or beside grey at 16 bits, makes an
// alpha channel; grey with alpha becomes RGBA.
int decoderBitsPerPixel(const PictureHeader& header);
// What that takes for the whole picture, row by row.
std::int64_t decoderMemory(const PictureHeader& header);

// Decodes PNG bytes with WIC, the system's reader, into the picture's size,
// opacity and pixels: premultiplied blue, green, red and alpha, top row
// first, as GDI blends it (the Picture form). WIC checks neither the chunks'
// checksums nor the end chunk, so bytes from outside pass the shared checks
// first, which count decoderMemory against the bound. The pixels are
// converted a strip of rows at a time, so that no converted copy of the
// whole picture is made beside the decoder's own. Returns the HRESULT of
// the step that failed, or S_OK.
HRESULT decodePng(const void* bytes, std::size_t size, Picture& picture);
