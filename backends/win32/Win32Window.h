#pragma once

// The Win32 window peer: one top-level window whose canvas draws the pictures
// and labels, a BUTTON child window for each push button, and an accessible
// object (MSAA) that another process reads the controls through.
#include "core/Form.h"
#include "core/WindowPeer.h"

#include "GdiOwners.h"
#include "Win32Platform.h"

#include <windows.h>
#include <commctrl.h>
#include <unknwn.h>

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
    Control* focusedControl() const override;
    void setFocus(Control& control) override;
    void setHeldDown(Control& control, bool down) override;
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
    // Hands a key that presses controls to the form's keyboard rules, from
    // the message loop before the dialog keys see it; true when they took
    // it, and it then goes no further.
    bool handOverKey(const MSG& message);
    // Whether the title picture, or another picture holding the focus, is
    // to show it: the window has the keyboard and the player has used it.
    bool showsFocusOn(const Control& control) const;

private:
    // Cuts the accessible object off from this peer and lets go of it.
    struct LetGoOfAccessible
    {
        void operator()(IAccessible* accessible) const;
    };

    static constexpr DWORD windowStyle =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    // Posted to the window to press the control whose index it carries.
    static constexpr UINT pressMessage = WM_APP + 1;
    // The window's outer size for a client area of this size.
    static SIZE outerSize(const Size& client);

    // The window procedure (Win32WindowProc.cpp).
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void refusedSizeChange(WINDOWPOS& position);

    // The peer's window (Win32Window.cpp).
    void create();
    // The window's last message: the one place its resources are let go.
    void windowGone();

    // The canvas (Win32Canvas.cpp).
    void paint(HDC dc, const RECT& area);
    const TextPainter& painter(const Font& font) const;

    // The buttons (Win32Buttons.cpp).
    static LRESULT CALLBACK buttonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    void addButton(Control& control);
    void buttonChanged(HWND button, Control& control, Control::Change what);
    LRESULT drawButton(NMCUSTOMDRAW& draw);
    Control* controlOfButton(HWND button) const;
    LRESULT activated(WPARAM wParam, LPARAM lParam);
    // The focus (Win32Focus.cpp).
    void focusChanged();
    bool isOurs(HWND window) const;

    Form& m_form;
    HWND m_window = nullptr;
    // Set while the peer takes its window down: the window's last messages
    // are then the system's to answer.
    bool m_goingWithPeer = false;
    HFONT m_windowFont = nullptr;
    std::map<const Control*, HWND> m_buttons;
    HWND m_lastButton = nullptr;
    mutable std::map<std::pair<int, bool>, std::unique_ptr<TextPainter>> m_painters;
    OwnedBitmap m_canvas;
    // Set while the window lets go of the mouse itself, which is no loss.
    bool m_releasingCapture = false;
    // The window that had the focus when the window was last deactivated,
    // or that is to take it once the window is active: a button, or the
    // window itself for the picture that holds the focus.
    HWND m_lastFocus = nullptr;
    // The picture that holds the focus while the window itself has it: a
    // picture has no window of its own.
    Control* m_focusedPicture = nullptr;
    // Whether a key has gone down in the window since it was made.
    bool m_keyboardUsed = false;
    std::wstring m_announcement;
    Owned<IAccessible*, LetGoOfAccessible> m_accessible;
    OwnedIcon m_bigIcon;
    OwnedIcon m_smallIcon;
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

// The window that the window's accessible object reads, or nullptr once the
// window is gone.
Win32Window* windowOfAccessible(IAccessible* accessible);

// Says text through UI Automation's notification, where the system has one.
void raiseUiaNotification(HWND window, const std::wstring& text);
// What UI Automation's proxy finds beyond MSAA for a child of the window's
// accessible object (or CHILDID_SELF): an IAccessibleEx that is also the
// child's provider, with the Invoke pattern where its default action is, its
// keyboard focus and its help text. It holds on to owner.
IUnknown* makeUiaElement(IAccessible* owner, long child);
const GUID& uiaAccessibleExIid();
// UI Automation's Invoke pattern, which mingw-w64's headers lack.
struct IInvokeProvider : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
