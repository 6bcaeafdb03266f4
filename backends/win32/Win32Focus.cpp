// The keyboard: where its focus is, the keys that press controls handed to
// the form's rules before the dialog keys see them, and the focus of a
// picture, which has no window of its own: the window holds it, and draws it.
#include "Win32Window.h"

#include <oleacc.h>

#include <optional>

namespace {

std::optional<Key> pressKey(WPARAM virtualKey)
{
    // The keypad's Enter is VK_RETURN too, with the extended bit.
    if (virtualKey == VK_RETURN)
        return Key::Enter;
    if (virtualKey == VK_SPACE)
        return Key::Space;
    return std::nullopt;
}

} // namespace

Control* Win32Window::focusedControl() const
{
    HWND focus = GetFocus();
    if (!focus)
        return nullptr;
    if (focus == m_window)
        return m_focusedPicture;
    return controlOfButton(focus);
}

void Win32Window::setFocus(Control& control)
{
    HWND target = buttonWindow(control);
    if (!target) {
        m_focusedPicture = &control;
        target = m_window;
    }
    // A window that is not active yet takes it as it is activated.
    m_lastFocus = target;
    if (GetActiveWindow() != m_window)
        return;
    if (GetFocus() == target)
        focusChanged();
    else
        SetFocus(target);
}

void Win32Window::setHeldDown(Control& control, bool down)
{
    // A button is drawn pushed as a held Space draws it natively; a picture
    // shows nothing of it.
    if (HWND button = buttonWindow(control))
        SendMessageW(button, BM_SETSTATE, down ? TRUE : FALSE, 0);
}

bool Win32Window::isOurs(HWND window) const
{
    if (!window || !m_window)
        return false;
    // The window, its buttons, and the error box that it owns with its parts.
    HWND root = GetAncestor(window, GA_ROOT);
    return root == m_window || GetWindow(root, GW_OWNER) == m_window;
}

bool Win32Window::handOverKey(const MSG& message)
{
    const bool isDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    if (isDown && message.hwnd && GetAncestor(message.hwnd, GA_ROOT) == m_window && !m_keyboardUsed) {
        m_keyboardUsed = true;
        InvalidateRect(m_window, nullptr, FALSE);
    }
    const std::optional<Key> key = pressKey(message.wParam);
    if (!key || !isOurs(message.hwnd))
        return false;
    const bool repeat = (message.lParam & (1 << 30)) != 0;
    Keyboard& keyboard = m_form.keyboard();
    switch (message.message) {
    case WM_KEYDOWN:
        if (!keyboard.down(*key, repeat))
            return false;
        // The keyboard is in use: the focus shows from now on, as the
        // dialog keys show it.
        if (IsWindow(m_window) && GetAncestor(message.hwnd, GA_ROOT) == m_window)
            SendMessageW(m_window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        return true;
    case WM_SYSKEYDOWN:
        // With Alt the key is the system's (Alt+Space opens the window's
        // menu); the repeats of one held since before Alt are still a held
        // key's.
        return repeat && keyboard.down(*key, true);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return keyboard.up(*key);
    default:
        return false;
    }
}

bool keyTakenByGame(const MSG& message)
{
    HWND window = gameWindowForDialogKeys();
    auto* peer = window ? reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
    return peer && peer->handOverKey(message);
}

bool Win32Window::showsFocusOn(const Control& control) const
{
    // Wine keeps the focus cues on always (its keyboard-cues setting is
    // on), so the window also waits for a key of its own before it shows
    // them, as Windows' own cues do.
    return &control == m_focusedPicture && control.isVisible() && GetFocus() == m_window && m_keyboardUsed
        && !(SendMessageW(m_window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

void Win32Window::focusChanged()
{
    InvalidateRect(m_window, nullptr, FALSE);
    // The window's own focus event names the window; the picture that holds
    // it is what a screen reader is to read.
    if (m_focusedPicture && GetFocus() == m_window)
        NotifyWinEvent(EVENT_OBJECT_FOCUS, m_window, OBJID_CLIENT, accessibleChildOf(m_form, *m_focusedPicture));
}

LRESULT Win32Window::activated(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        m_lastFocus = focus == m_window || controlOfButton(focus) ? focus : nullptr;
        // Another program takes the keyboard: whatever key was down is no
        // longer this window's. The error box is the program's own, and a
        // key held as it came up is still held.
        if (!isOurs(HWND(lParam)))
            m_form.keyboard().lost();
        return DefWindowProcW(m_window, WM_ACTIVATE, wParam, lParam);
    }
    // The focus comes back with the window where it was, or where the form
    // put it meanwhile.
    if (m_lastFocus && IsWindowVisible(m_lastFocus)) {
        SetFocus(m_lastFocus);
        return 0;
    }
    return DefWindowProcW(m_window, WM_ACTIVATE, wParam, lParam);
}
