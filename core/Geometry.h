#pragma once

// Positions and sizes in the window's client pixels, as the design gives them.
struct Size
{
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    Size size() const { return {width, height}; }
    bool contains(const Rect& other) const
    {
        return other.left >= left && other.top >= top && other.left + other.width <= left + width
            && other.top + other.height <= top + height;
    }
    Rect intersected(const Rect& other) const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect Rect::intersected(const Rect& other) const
{
    const int l = left > other.left ? left : other.left;
    const int t = top > other.top ? top : other.top;
    const int r = left + width < other.left + other.width ? left + width : other.left + other.width;
    const int b = top + height < other.top + other.height ? top + height : other.top + other.height;
    return r > l && b > t ? Rect{l, t, r - l, b - t} : Rect{l, t, 0, 0};
}

// The colour of the window's face and of its text.
struct Colour
{
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
};

// A font as the design names it: the window's font family at a pixel height
// and weight. Which families stand behind it is the platform's business.
struct Font
{
    int pixelHeight = 11;
    bool bold = false;
    friend bool operator==(const Font&, const Font&) = default;
};
