// The window's canvas: the pictures and labels, drawn beneath the buttons.
#include "Win32Window.h"

#include <algorithm>

namespace {

COLORREF colourRef(Colour c)
{
    return RGB(c.red, c.green, c.blue);
}

RECT toRect(const Rect& r)
{
    return RECT{r.left, r.top, r.left + r.width, r.top + r.height};
}

// A picture at its natural size from the top-left corner of box, cut at the box.
void drawPicture(HDC dc, const Picture& picture, const Rect& box)
{
    const int width = std::min(picture.width, box.width);
    const int height = std::min(picture.height, box.height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (picture.opaque) {
        StretchDIBits(dc, box.left, box.top, width, height, 0, 0, width, height, picture.pixels.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    // Blended by its alpha, from a bitmap of its own.
    void* bits = nullptr;
    const OwnedBitmap layer{CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)};
    if (!layer)
        return;
    std::copy(picture.pixels.begin(), picture.pixels.end(), static_cast<std::uint32_t*>(bits));
    const MemoryDc source{CreateCompatibleDC(dc)};
    const Selection selected{source.get(), layer.get()};
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(dc, box.left, box.top, width, height, source.get(), 0, 0, width, height, blend);
}

} // namespace

const TextPainter& Win32Window::painter(const Font& font) const
{
    auto& made = m_painters[{font.pixelHeight, font.bold}];
    if (!made)
        made = std::make_unique<TextPainter>(font);
    return *made;
}

void Win32Window::paint(HDC target, const RECT& area)
{
    const Size client = m_form.clientSize();
    const MemoryDc dc{CreateCompatibleDC(target)};
    if (!m_canvas)
        m_canvas.reset(CreateCompatibleBitmap(target, client.width, client.height));
    const Selection canvas{dc.get(), m_canvas.get()};

    // Drawn whole off screen and copied at once, so nothing flickers.
    {
        const OwnedBrush face{CreateSolidBrush(colourRef(m_form.faceColour()))};
        const RECT all{0, 0, client.width, client.height};
        FillRect(dc.get(), &all, face.get());
    }
    for (const auto& control : m_form.controls()) {
        if (!control->isVisible())
            continue;
        const Rect& r = control->geometry();
        if (control->kind() == Control::Kind::Image) {
            const Picture& picture = *static_cast<const Image&>(*control).picture();
            if (!picture.isNull())
                drawPicture(dc.get(), picture, r);
        } else if (control->kind() == Control::Kind::Label) {
            const auto& label = static_cast<const Label&>(*control);
            painter(label.font()).draw(dc.get(), toWide(label.caption()), r.left, r.top,
                                       colourRef(m_form.textColour()), toRect(r));
        }
    }
    // A picture that holds the focus shows it as a button does, inside it,
    // once the keyboard has been used.
    if (m_focusedPicture && showsFocusOn(*m_focusedPicture)) {
        RECT ring{};
        const RECT all{0, 0, client.width, client.height};
        const RECT box = toRect(m_focusedPicture->geometry());
        IntersectRect(&ring, &box, &all);
        InflateRect(&ring, -4, -4);
        DrawFocusRect(dc.get(), &ring);
    }
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc.get(), area.left, area.top,
           SRCCOPY);
}
