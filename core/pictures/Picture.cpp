/*
 * Premultiplies a pixel's colour by its alpha, each channel rounded to the nearest level.
 */
#include "core/pictures/Picture.h"

std::uint32_t premultipliedPixel(std::uint32_t pixel)
{
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 255)
        return pixel;
    if (alpha == 0)
        return 0;
    // Alpha 128 and red 255 give (32640 + 127 + 128) >> 8 = 128.
    std::uint32_t redBlue = (pixel & 0xff00ff) * alpha;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    std::uint32_t green = ((pixel >> 8) & 0xff) * alpha;
    green = (green + ((green >> 8) & 0xff) + 0x80) & 0xff00;
    return redBlue | green | (alpha << 24);
}
