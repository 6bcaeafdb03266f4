// The push buttons: BUTTON child windows drawn in the game's fonts, which
// take no input while hidden and take the mouse's presses that the form
// gives them.
#include "Win32Window.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vsstyle.h>

namespace {

// Button ids stay clear of IDOK and IDCANCEL, which IsDialogMessage sends.
constexpr int firstButtonId = 100;

struct CloseTheme
{
    void operator()(HTHEME theme) const { CloseThemeData(theme); }
};
using OwnedTheme = Owned<HTHEME, CloseTheme>;

} // namespace

void Win32Window::addButton(Control& control)
{
    const auto& button = static_cast<const PushButton&>(control);
    const Rect& r = control.geometry();
    const int id = firstButtonId + int(m_buttons.size());
    HWND made = CreateWindowExW(0, WC_BUTTONW, toWide(button.caption()).c_str(),
                                WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | (control.isVisible() ? WS_VISIBLE : 0),
                                r.left, r.top, r.width, r.height, m_window, reinterpret_cast<HMENU>(INT_PTR(id)),
                                GetModuleHandleW(nullptr), nullptr);
    SetWindowSubclass(made, &Win32Window::buttonProc, 0, 0);
    if (m_windowFont)
        SendMessageW(made, WM_SETFONT, WPARAM(m_windowFont), FALSE);
    // The buttons lie above every picture and label, which the window
    // draws beneath its child windows. Among themselves the dialog keys
    // (Tab, Shift+Tab, the arrows) walk the stacking order from the top,
    // so each new button goes below the ones before it: the keys then go
    // down the buttons in the order they were made, their tab order,
    // whatever order they are shown in. The game's buttons never overlap.
    SetWindowPos(made, m_lastButton ? m_lastButton : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_lastButton = made;
    m_buttons[&control] = made;
}

void Win32Window::buttonChanged(HWND button, Control& control, Control::Change what)
{
    switch (what) {
    case Control::Change::Visibility:
        ShowWindow(button, control.isVisible() ? SW_SHOWNA : SW_HIDE);
        break;
    case Control::Change::Geometry: {
        const Rect& r = control.geometry();
        SetWindowPos(button, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    }
    case Control::Change::Caption:
        SetWindowTextW(button, toWide(static_cast<PushButton&>(control).caption()).c_str());
        break;
    default:
        break;
    }
}

Control* Win32Window::controlOfButton(HWND button) const
{
    for (const auto& [control, window] : m_buttons) {
        if (window == button)
            return const_cast<Control*>(control);
    }
    return nullptr;
}

LRESULT Win32Window::drawButton(NMCUSTOMDRAW& draw)
{
    if (draw.dwDrawStage != CDDS_PREPAINT)
        return CDRF_DODEFAULT;
    HWND button = draw.hdr.hwndFrom;
    RECT box = draw.rc;
    const bool pushed = (draw.uItemState & CDIS_SELECTED) != 0;
    const bool focused = (draw.uItemState & CDIS_FOCUS) != 0;
    const bool isDefault = (draw.uItemState & CDIS_DEFAULT) != 0;
    if (const OwnedTheme theme{OpenThemeData(button, L"BUTTON")}; theme) {
        const int state = pushed ? PBS_PRESSED : (draw.uItemState & CDIS_HOT) ? PBS_HOT
                        : isDefault || focused ? PBS_DEFAULTED : PBS_NORMAL;
        DrawThemeParentBackground(button, draw.hdc, &box);
        DrawThemeBackground(theme.get(), draw.hdc, BP_PUSHBUTTON, state, &box, nullptr);
    } else {
        if (isDefault || focused) {
            FrameRect(draw.hdc, &box, HBRUSH(GetStockObject(BLACK_BRUSH)));
            InflateRect(&box, -1, -1);
        }
        DrawFrameControl(draw.hdc, &box, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED | DFCS_FLAT : 0));
    }
    // The caption in the window's fonts, Japanese included.
    RECT text = draw.rc;
    if (pushed)
        OffsetRect(&text, 1, 1);
    const int length = GetWindowTextLengthW(button);
    std::wstring caption(std::size_t(length) + 1, L'\0');
    caption.resize(std::size_t(GetWindowTextW(button, caption.data(), length + 1)));
    painter(m_form.font()).drawCentred(draw.hdc, caption, text, GetSysColor(COLOR_BTNTEXT));
    if (focused && !(SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
        RECT ring = draw.rc;
        InflateRect(&ring, -4, -4);
        DrawFocusRect(draw.hdc, &ring);
    }
    return CDRF_SKIPDEFAULT;
}

LRESULT CALLBACK Win32Window::buttonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR)
{
    const bool hidden = !IsWindowVisible(button);
    switch (message) {
    case BM_CLICK:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        // A hidden button takes no input at all, whoever sent it: another
        // program's BM_CLICK would otherwise press it and take the focus.
        if (hidden)
            return 0;
        break;
    default:
        break;
    }
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        // The form says whether the button takes the press: not the second
        // click of a double click whose first landed elsewhere.
        auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(GetParent(button), GWLP_USERDATA));
        Control* control = self && !self->m_goingWithPeer ? self->controlOfButton(button) : nullptr;
        if (control && !self->m_form.mouse().down(*control, message == WM_LBUTTONDOWN ? 1 : 2))
            return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(button, &Win32Window::buttonProc, 0);
    return DefSubclassProc(button, message, wParam, lParam);
}
