#pragma once

#include "core/Geometry.h"
#include "core/pictures/Picture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ControlHost;
class Label;

// What sends an event to a handler: a control, or the window.
class Object
{
public:
    virtual ~Object() = default;
};

// One of the window's controls. It holds what the player sees of it; the
// platform's window draws that and reports the player's input back through
// press(). Controls are created by their window and live as long as it does;
// they know it only as their host.
class Control : public Object
{
public:
    enum class Kind { Image, Label, PushButton };
    // What changed, for the platform to redraw.
    enum class Change { Visibility, Geometry, Caption, Picture, Font, Name };
    // Name: a picture's accessible name or description.

    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return m_kind; }
    ControlHost& host() const { return m_host; }

    // Shown or hidden as the window shows it, whether or not the window itself
    // is on the screen yet.
    bool isVisible() const { return m_visible; }
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void setVisible(bool visible);

    const Rect& geometry() const { return m_geometry; }
    void setGeometry(const Rect& geometry);
    int left() const { return m_geometry.left; }
    int top() const { return m_geometry.top; }

    // What a press does: the design's OnClick handler, given this control as
    // its sender. Nothing answers while it is empty.
    std::function<void(Object* sender)> onClick;
    bool answersClicks() const { return bool(onClick); }
    // Whether the keyboard focus may rest on it: a shown control that
    // answers presses, which Enter and Space then press (see Keyboard).
    bool takesFocus() const { return isVisible() && answersClicks(); }

    // The player pressed the control, by mouse, key or an assistive
    // technology's action. The host's rules decide what comes of it (see
    // Form::press).
    void press();

protected:
    Control(ControlHost& host, Kind kind);
    void changed(Change what);

private:
    ControlHost& m_host;
    Kind m_kind;
    bool m_visible = true;
    Rect m_geometry;
};

// A picture: shown at natural size from the top-left corner, neither
// stretched nor centred, cut at its box.
class Image : public Control
{
public:
    explicit Image(ControlHost& host) : Control(host, Kind::Image) {}

    // Never null: a control with no picture holds an empty one.
    const SharedPicture& picture() const { return m_picture; }
    void setPicture(Picture picture);
    // Reads the picture file at path (see WindowPeer::loadPicture) and shows
    // it. Throws PictureError on failure, keeping the picture shown before.
    void loadFromFile(const char* path);
    // What the picture shows, read out by a screen reader.
    const std::string& description() const { return m_picture->description; }
    // A screen reader's name for it, where the picture alone says too little.
    const std::string& accessibleName() const { return m_accessibleName; }
    void setAccessibleName(std::string name);
    // What a screen reader reads after the name: the text set here (how to
    // use the control, say), else what the picture shows.
    const std::string& accessibleDescription() const
    {
        return m_accessibleDescription.empty() ? description() : m_accessibleDescription;
    }
    void setAccessibleDescription(std::string text);

private:
    SharedPicture m_picture = std::make_shared<const Picture>();
    std::string m_accessibleName;
    std::string m_accessibleDescription;
};

// A text lying transparently over the pictures: drawn top-left, broken only
// at CR LF, never wrapped, cut at its box. With auto-size on it fits its box
// to the text and keeps its left edge.
class Label : public Control
{
public:
    explicit Label(ControlHost& host) : Control(host, Kind::Label) {}

    // The text exactly as the game set it (UTF-8, CR LF included).
    const std::string& caption() const { return m_caption; }
    void setCaption(const char* utf8) { setCaption(std::string(utf8)); }
    void setCaption(std::string caption);
    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    // Moves the label up or down, keeping its left edge.
    void setTop(int top);
    // Labels of one reading group are read out together, as name and value,
    // whenever any of them changed (see Announcer).
    const std::string& readingGroup() const { return m_readingGroup; }
    void setReadingGroup(std::string group) { m_readingGroup = std::move(group); }

private:
    void fitToText();

    std::string m_caption;
    Font m_font;
    bool m_autoSize = false;
    std::string m_readingGroup;
};

// A push button. Enter and Space press it when it has the focus, and a
// double click on it counts as two presses.
class PushButton : public Control
{
public:
    explicit PushButton(ControlHost& host) : Control(host, Kind::PushButton) {}

    const std::string& caption() const { return m_caption; }
    void setCaption(const char* utf8) { setCaption(std::string(utf8)); }
    void setCaption(std::string caption);

private:
    std::string m_caption;
};

// The controls of a window, in creation order.
using ControlList = std::vector<std::unique_ptr<Control>>;

// What a control asks of the window that holds it.
class ControlHost
{
public:
    virtual void controlChanged(Control& control, Control::Change what) = 0;
    // The box a label's text needs in its font.
    virtual Size textExtent(const Label& label) const = 0;
    // Runs the press of a control under the window's rules.
    virtual void press(Control& control) = 0;
    virtual Picture loadPicture(const char* path) const = 0;

protected:
    ~ControlHost() = default;
};
