#pragma once

#include "core/Controls.h"
#include "core/ErrorReport.h"
#include "core/Geometry.h"

#include <memory>
#include <string>

class Form;
class Label;

// What a platform does for one window: the native window and its controls.
// The Form keeps what they show and tells its peer each change; the peer
// draws it and reports input back through Control::press() and
// Form::allowsResize(). Each platform (backends/qt, backends/win32) defines
// makeWindowPeer.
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
    // Says text to the screen reader, as one notification.
    virtual void announce(const std::string& text) = 0;
    // The standard error box, modal over the window: error icon, one OK
    // button. Returns when it is closed.
    virtual void showErrorBox(const std::string& title, const ErrorReport& report) = 0;
};

std::unique_ptr<WindowPeer> makeWindowPeer(Form& form);

// The running program file's name up to its first dot.
std::string programTitle();
