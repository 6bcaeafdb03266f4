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

