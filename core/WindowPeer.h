#pragma once

#include "core/Controls.h"
#include "core/ErrorReport.h"
#include "core/Geometry.h"
#include "core/pictures/Picture.h"

#include <functional>
#include <memory>
#include <string>

class Form;

// What a platform does for one window: the native window and its controls.
// The Form keeps what they show and tells its peer each change; the peer
// draws it and reports input back through Control::press(), the keys
// through Form::keyboard(), Form::allowsResize() and Form::errorBoxClosed(). The program gives each
// window the peer of its platform (backends/qt, backends/win32); a test may
// give one of its own.
class WindowPeer
{
public:
    virtual ~WindowPeer() = default;

    // The control is new: make its native part, above every one before it
    // that it may cover, and after them in the order the focus keys take.
    virtual void controlAdded(Control& control) = 0;
    virtual void controlChanged(Control& control, Control::Change what) = 0;
    virtual void windowChanged() = 0; // caption, colours, font
    virtual void setIcon(const Picture& icon) = 0;
    // The box a label's text needs in the label's font, lines broken at CR LF.
    virtual Size textExtent(const Label& label) const = 0;
    virtual void show() = 0;
    // The control that holds the keyboard focus in the window, or nullptr
    // when the focus is elsewhere (the error box, another program, nothing).
    virtual Control* focusedControl() const = 0;
    // Gives the keyboard focus to a control of the window; the form asks it
    // only for one that takes the focus (Control::takesFocus).
    virtual void setFocus(Control& control) = 0;
    // Draws the control pushed in while a key holds it down, or back up.
    virtual void setHeldDown(Control& control, bool down) = 0;
    // Says text to the screen reader, as one notification.
    virtual void announce(const std::string& text) = 0;
    // The standard error box, modal over the window: error icon, one OK
    // button. When the player has closed it, the peer calls
    // Form::errorBoxClosed(), before it returns or later, as its toolkit
    // goes: the window refuses every press meanwhile.
    virtual void showErrorBox(const std::string& title, const ErrorReport& report) = 0;

    // One of the pictures built into the program ("title", "start", "icon").
    virtual Picture embeddedPicture(const char* name) const = 0;
    // Reads and decodes the picture file at path, relative to the working
    // folder; throws PictureError on failure (see core/pictures).
    virtual Picture loadPicture(const char* path) const = 0;
    // The running program file's name up to its first dot.
    virtual std::string programTitle() const = 0;
};

using WindowPeerFactory = std::function<std::unique_ptr<WindowPeer>(Form& form)>;
