/*
 * Keeps each control's state and reports every change to its host through controlChanged, so that
 * the platform can redraw it, while a press is handed to the host's rules. Visibility and geometry
 * setters send nothing when the value is unchanged. A label with auto-size refits its box after
 * each caption or font change, which then reports a geometry change of its own.
 */
#include "core/Controls.h"

Control::Control(ControlHost& host, Kind kind)
    : m_host(host)
    , m_kind(kind)
{
}

void Control::changed(Change what)
{
    m_host.controlChanged(*this, what);
}

void Control::setVisible(bool visible)
{
    // An unchanged value returns here, so the host hears nothing and nothing is redrawn.
    if (m_visible == visible)
        return;
    m_visible = visible;
    changed(Change::Visibility);
}

void Control::setGeometry(const Rect& geometry)
{
    if (m_geometry == geometry)
        return;
    m_geometry = geometry;
    changed(Change::Geometry);
}

void Control::press()
{
    m_host.press(*this);
}

void Image::setPicture(Picture picture)
{
    m_picture = std::make_shared<const Picture>(std::move(picture));
    changed(Change::Picture);
}

void Image::loadFromFile(const char* path)
{
    // If loading throws, setPicture never runs and the picture shown before stays.
    setPicture(host().loadPicture(path));
}

void Image::setAccessibleName(std::string name)
{
    m_accessibleName = std::move(name);
    changed(Change::Name);
}

void Image::setAccessibleDescription(std::string text)
{
    m_accessibleDescription = std::move(text);
    // A description change is reported as Change::Name, like a name change.
    changed(Change::Name);
}

void Label::setCaption(std::string caption)
{
    m_caption = std::move(caption);
    changed(Change::Caption);
    // The caption is reported first, then the refit reports the new geometry if it differs.
    fitToText();
}

void Label::setFont(const Font& font)
{
    m_font = font;
    changed(Change::Font);
    fitToText();
}

void Label::setAutoSize(bool on)
{
    m_autoSize = on;
    fitToText();
}

void Label::setTop(int top)
{
    Rect moved = geometry();
    moved.top = top;
    setGeometry(moved);
}

void Label::fitToText()
{
    if (!m_autoSize)
        return;
    const Size needed = host().textExtent(*this);
    // Keeps left and top and takes width and height from the host's measure of the text.
    setGeometry({left(), top(), needed.width, needed.height});
}

void PushButton::setCaption(std::string caption)
{
    m_caption = std::move(caption);
    changed(Change::Caption);
}
