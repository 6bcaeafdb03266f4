#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A decoded picture: 32 bits a pixel, 0xAARRGGBB in the machine's own order
// with the colour premultiplied by alpha, rows top to bottom. Both platforms
// draw this form straight from memory.
struct Picture
{
    int width = 0;
    int height = 0;
    bool opaque = true;
    std::vector<std::uint32_t> pixels;
    // What it shows, for screen readers (UTF-8); kept in the file itself.
    std::string description;

    bool isNull() const { return width <= 0 || height <= 0; }
};

using SharedPicture = std::shared_ptr<const Picture>;

// How a file's samples become the Picture form, the same for every decoder,
// so that one file gives the same pixels on every platform.
//
// A colour 0xAARRGGBB with its colour premultiplied by its alpha, rounded as
// Qt converts to its premultiplied form.
std::uint32_t premultipliedPixel(std::uint32_t pixel);
// A 16-bit sample as 8 bits: the nearest of the 256 levels, as libpng scales
// it (a half rounds up).
inline std::uint32_t eightBitSample(std::uint32_t sample)
{
    return (sample * 255 + 32895) >> 16;
}
