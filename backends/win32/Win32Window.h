#pragma once

// The Win32 window peer: one top-level window whose canvas draws the pictures
// and labels, a BUTTON child window for each push button, and an accessible
// object (MSAA) that another process reads the controls through.
#include "core/Form.h"
#include "core/WindowPeer.h"

#include "Win32Platform.h"

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct IAccessible;

class Win32Window final : public WindowPeer
{
public:
    explicit Win32Window(Form& form);
    ~Win32Window() override;

    void controlAdded(Control& control) override;
    void controlChanged(Control& control, Control::Change what) override;
    void windowChanged() override;
    void setIcon(const Picture& icon) override;
    Size textExtent(const Label& label) const override;
    void show() override;
    void announce(const std::string& text) override;
    void showErrorBox(const std::string& title, const ErrorReport& report) override;
    Picture embeddedPicture(const char* name) const override;
    Picture loadPicture(const char* path) const override;
    std::string programTitle() const override;

    Form& form() const { return m_form; }
    HWND handle() const { return m_window; }
    // The button window of a push button, or nullptr.
    HWND buttonWindow(const Control& control) const;
    const std::wstring& lastAnnouncement() const { return m_announcement; }
    // Presses the control later, from the message loop: an assistive
    // technology's action must not run the game inside its own call.
    void pressLater(std::size_t index);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK buttonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void create();
    void paint(HDC dc, const RECT& area);
    void drawButton(NMCUSTOMDRAW& draw);
    const TextPainter& painter(const Font& font) const;
    Control* clickableAt(int x, int y) const;
    Control* controlOfButton(HWND button) const;
    void keepFocusOnAVisibleButton();
    void pressFocusedButton();
    void refusedSizeChange(WINDOWPOS& position);

    Form& m_form;
    HWND m_window = nullptr;
    HFONT m_windowFont = nullptr;
    std::map<const Control*, HWND> m_buttons;
    HWND m_lastButton = nullptr;
    mutable std::map<std::pair<int, bool>, std::unique_ptr<TextPainter>> m_painters;
    HBITMAP m_canvas = nullptr;
    Control* m_pressed = nullptr;
    HWND m_lastFocus = nullptr;
    std::wstring m_announcement;
    IAccessible* m_accessible = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
};

// The window's accessible object: its children are the form's controls in
// creation order, then the live region that speaks the announcements.
IAccessible* makeWindowAccessible(Win32Window& window);
// Lets the object go: the window is gone, and a client that still holds it
// gets errors from now on.
void disconnectWindowAccessible(IAccessible* accessible);
// The child id of a control (1 and up) and of the live region.
long accessibleChildOf(const Form& form, const Control& control);
long announcementChild(const Form& form);
// IID_IAccessible, defined here: mingw's oleacc library gives it as code.
const GUID& accessibleIid();
