#pragma once

#include "core/Controls.h"
#include "core/ErrorReport.h"
#include "core/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Announcer;
class WindowPeer;

// A main window of fixed client size, holding its controls in creation
// order: that is their stacking order (each lies above the ones before it),
// their tab order and the order a screen reader reads them in. Every size
// change is put to a resize query first, and a refused one is undone,
// whatever asked for it.
class Form : public Object
{
public:
    Form(int clientWidth, int clientHeight);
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
        auto control = std::make_unique<T>(*this);
        T* made = control.get();
        adopt(std::move(control));
        return made;
    }
    const std::vector<std::unique_ptr<Control>>& controls() const { return m_controls; }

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

    // While an error box is up, the window takes no press by any way.
    bool errorBoxShowing() const { return m_errorBoxShowing; }
    // Shows the standard error box, modal over this window: error icon, one
    // OK button, titled with the running program's name. Returns when the
    // player has closed it.
    void showErrorBox(const ErrorReport& report);

    WindowPeer& peer() const { return *m_peer; }
    // Tells the platform that a control changed.
    void controlChanged(Control& control, Control::Change what);

private:
    void adopt(std::unique_ptr<Control> control);

    Size m_clientSize;
    std::string m_caption;
    Colour m_face;
    Colour m_text;
    Font m_font;
    bool m_shown = false;
    bool m_errorBoxShowing = false;
    std::vector<std::unique_ptr<Control>> m_controls;
    std::unique_ptr<Announcer> m_announcer;
    std::unique_ptr<WindowPeer> m_peer;
};
