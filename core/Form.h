#pragma once

#include "core/Controls.h"
#include "core/ErrorReport.h"
#include "core/Geometry.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"
#include "core/WindowPeer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Announcer;

// A main window of fixed client size, holding its controls in creation
// order: that is their stacking order (each lies above the ones before it),
// their tab order and the order a screen reader reads them in. Every size
// change is put to a resize query first, and a refused one is undone,
// whatever asked for it.
//
// The window owns the rules of a press and of every other event handler
// (see press and runHandler); its platform peer only draws and reports.
class Form : public Object, public ControlHost
{
public:
    Form(int clientWidth, int clientHeight, const WindowPeerFactory& makePeer);
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Size clientSize() const { return m_clientSize; }
    const std::string& caption() const { return m_caption; }
    void setCaption(std::string caption);
    void setIcon(const Picture& icon);
    void setColours(Colour face, Colour text);
    Colour faceColour() const { return m_face; }
    Colour textColour() const { return m_text; }
    const Font& font() const { return m_font; }
    void setFont(const Font& font) { m_font = font; }

    // Creates a control of the window, above every control made before it,
    // in the window's font.
    template <typename T>
    T* add()
    {
        auto control = std::make_unique<T>(static_cast<ControlHost&>(*this));
        T* made = control.get();
        adopt(std::move(control));
        return made;
    }
    const ControlList& controls() const { return m_controls; }

    // One of the pictures built into the program ("title", "start", "icon").
    Picture embeddedPicture(const char* name) const;

    // Starts telling the screen reader what changes; what the controls show
    // now counts as seen.
    void startAnnouncing();
    // nullptr before startAnnouncing().
    Announcer* announcer() const { return m_announcer.get(); }

    void show();
    bool isShown() const { return m_shown; }

    // Sender, proposed width and height, and whether to allow the change.
    std::function<void(Object* sender, int& width, int& height, bool& allow)> canResize;
    // The platform asks before it lets the window take another size.
    bool allowsResize(int width, int height);

    // A press of one of the window's controls, by mouse, key or an assistive
    // technology's action. A hidden control, or one that answers no clicks,
    // takes none at all. Otherwise its handler runs as runHandler says, and
    // a press that changed nothing says so to the screen reader.
    void press(Control& control) override;

    // The keys that press the focused control, which the platform hands
    // over wherever the focus is in the program.
    Keyboard& keyboard() { return m_keyboard; }
    // The mouse's presses and releases on the controls.
    Mouse& mouse() { return m_mouse; }
    // The topmost shown picture whose box holds the point, in client pixels
    // (whether or not it answers clicks: one that does not swallows them),
    // or nullptr: where a platform draws the pictures itself, what a click
    // there lands on.
    Control* pictureAt(int x, int y) const;

    // The keyboard focus rests on a shown control that answers presses:
    // when the window is shown, on the first such control in tab order (the
    // title picture at start), and after each handler, when the one that
    // had it is gone or the focus is nowhere, on the next such control
    // after it, so that the keys go on where they were.
    void keepFocus();

    // Runs one event handler. An exception must never reach the platform's
    // event loop: it ends the handler where it was thrown and becomes the
    // error box, and the program goes on. A handler that ends well tells the
    // screen reader what it changed; a failed one says nothing beyond its
    // error box. Returns whether the handler ran to its end.
    //
    // While an error box is up no handler runs. The box blocks the mouse and
    // the keys, but a screen reader's press action, another program's
    // message or an event sent straight to a control still arrives; such a
    // press changes nothing and says nothing, and no second box can stack on
    // the first.
    template <typename Handler>
    bool runHandler(Handler&& handler) noexcept
    {
        if (refusesHandlers())
            return false;
        try {
            handler();
            handlerEnded();
            return true;
        } catch (...) {
            handlerFailed();
            return false;
        }
    }

    // While an error box is up, the window takes no press by any way.
    bool errorBoxShowing() const { return m_errorBoxShowing; }
    // Shows the standard error box, modal over this window: error icon, one
    // OK button, titled with the running program's name.
    void showErrorBox(const ErrorReport& report);
    // The platform's word that the player closed the box.
    void errorBoxClosed() { m_errorBoxShowing = false; }

    WindowPeer& peer() const { return *m_peer; }

    // ControlHost
    void controlChanged(Control& control, Control::Change what) override;
    Size textExtent(const Label& label) const override;
    Picture loadPicture(const char* path) const override;

private:
    void adopt(std::unique_ptr<Control> control);
    // The three steps of runHandler; handlerFailed only inside a catch block.
    bool refusesHandlers();
    void handlerEnded();
    void handlerFailed();

    Size m_clientSize;
    std::string m_caption;
    Colour m_face;
    Colour m_text;
    Font m_font;
    bool m_shown = false;
    bool m_errorBoxShowing = false;
    ControlList m_controls;
    std::unique_ptr<Announcer> m_announcer;
    std::unique_ptr<WindowPeer> m_peer;
    // Made after the peer it asks, and gone before it.
    Keyboard m_keyboard;
    Mouse m_mouse{[this](Control& control) { press(control); }};
};

// The window that holds a control: a control's host is always its Form.
inline Form& formOf(const Control& control)
{
    return static_cast<Form&>(control.host());
}
