#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded picture: 32 bits a pixel, premultiplied blue, green, red and
// alpha, top row first, as GDI blends it.
struct DecodedPicture
{
    int width = 0;
    int height = 0;
    bool opaque = true;
    std::vector<std::uint32_t> pixels;
};

// Decodes PNG bytes with WIC, the system's reader. WIC checks neither the
// chunks' checksums nor the end chunk, so bytes from outside pass the shared
// checks first. Returns the HRESULT of the step that failed, or S_OK.
HRESULT decodePng(const void* bytes, std::size_t size, DecodedPicture& picture);
