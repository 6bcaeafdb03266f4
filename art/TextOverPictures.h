#pragma once

// Where the game writes black text over its pictures, and how readable text
// is over a colour: shared by the art check, the readability test and the
// start-up benchmark.

#include <QRgb>

#include <algorithm>
#include <cmath>

namespace text_over_pictures {

// The week label at the top left, buttons and mood labels down the right, the
// message box along the bottom.
inline bool inTextArea(int x, int y)
{
    return x >= 400 || y >= 280 || (x >= 10 && x <= 150 && y >= 10 && y <= 48);
}

// Relative luminance of an sRGB colour, as WCAG 2 defines it: 0 for black, 1 for white.
inline double luminance(QRgb colour)
{
    const auto linear = [](int value) {
        const double s = value / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

// WCAG contrast ratio, from 1:1 to 21:1; AA asks 4.5:1 of body text.
inline double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace text_over_pictures
