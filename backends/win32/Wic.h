#pragma once

#include "core/pictures/Picture.h"
#include "core/pictures/PictureCheck.h"

#include <windows.h>
#include <wincodec.h>

#include <cstddef>

// How the pixels of WIC's decoded frame, in the form closest to the file's,
// are turned into the Picture form.
enum class WicRead {
    // A palette picture's indices of 1, 2, 4 or 8 bits, painted with the
    // checks' colours (CheckedPicture::palette): WIC's converter would look
    // an index beyond the palette up in memory it never set. (WIC gives a
    // grey picture with a transparent grey as indices too, into a palette
    // of its own that every index lies in: that goes through the converter.)
    Indices,
    // 16 bits a channel (grey, RGB or RGBA), scaled to 8 and premultiplied
    // by the core's rules (Picture.h): WIC's converter rounds otherwise.
    SixteenBit,
    // Anything else at 8 bits a channel or fewer, through WIC's converter to
    // 8-bit BGRA, which is exact there, and premultiplied by the core's rules.
    Converted,
};
// How a picture of this header, in WIC's form, is read.
WicRead wicReadOf(const WICPixelFormatGUID& format, const PictureHeader& header);

// Decodes PNG bytes with WIC, the system's reader, into the picture's size,
// opacity and pixels (the Picture form, as GDI blends it), a strip of rows
// at a time, straight into the picture's own memory. WIC checks neither the
// chunks' checksums nor the end chunk, so bytes from outside pass the shared
// checks first (checked). Under Wine WIC keeps the whole picture in the
// file's form beside it while it decodes; the bound does not count that
// (see README.md). Returns the HRESULT of the step that failed, or S_OK.
HRESULT decodePng(const void* bytes, std::size_t size, const CheckedPicture& checked, Picture& picture);
