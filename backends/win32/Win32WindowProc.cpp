// The window procedure: clicks on pictures, the buttons' presses, the
// designed size kept, and the accessible object handed out.
#include "Win32Window.h"

#include <commctrl.h>
#include <oleacc.h>

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_NCDESTROY)
        self->windowGone();
    else if (self && !self->m_goingWithPeer)
        return self->handle(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

Control* Win32Window::clickableAt(int x, int y) const
{
    // The topmost shown picture under the point takes the click; one that
    // answers none swallows it.
    const auto& controls = m_form.controls();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const Control& control = **it;
        if (control.kind() != Control::Kind::Image || !control.isVisible())
            continue;
        const Rect& r = control.geometry();
        if (x >= r.left && y >= r.top && x < r.left + r.width && y < r.top + r.height)
            return control.answersClicks() ? const_cast<Control*>(&control) : nullptr;
    }
    return nullptr;
}

void Win32Window::refusedSizeChange(WINDOWPOS& position)
{
    const SIZE outer = outerSize(m_form.clientSize());
    if ((position.flags & SWP_NOSIZE) || (position.cx == outer.cx && position.cy == outer.cy))
        return;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, windowStyle, FALSE, 0);
    const int width = position.cx - (frame.right - frame.left);
    const int height = position.cy - (frame.bottom - frame.top);
    if (!m_form.allowsResize(width, height)) {
        position.cx = outer.cx;
        position.cy = outer.cy;
    }
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        const PaintDc dc{m_window};
        paint(dc.get(), dc.area());
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_LBUTTONDOWN:
        m_pressed = clickableAt(short(LOWORD(lParam)), short(HIWORD(lParam)));
        if (m_pressed)
            SetCapture(m_window);
        return 0;
    case WM_LBUTTONUP: {
        Control* pressed = m_pressed;
        m_pressed = nullptr;
        if (GetCapture() == m_window)
            ReleaseCapture();
        // A click is a press and a release on the same picture.
        if (pressed && clickableAt(short(LOWORD(lParam)), short(HIWORD(lParam))) == pressed)
            pressed->press();
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // A double click on a picture is one click: its second half does nothing.
        m_pressed = nullptr;
        return 0;
    case WM_CAPTURECHANGED:
        m_pressed = nullptr;
        return 0;
    case WM_COMMAND:
        if (lParam && HIWORD(wParam) == BN_CLICKED) {
            if (Control* control = controlOfButton(HWND(lParam)))
                control->press();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == NM_CUSTOMDRAW && controlOfButton(header->hwndFrom))
            return drawButton(*reinterpret_cast<NMCUSTOMDRAW*>(lParam));
        break;
    }
    case pressMessage: {
        const auto& controls = m_form.controls();
        if (wParam < controls.size())
            controls[wParam]->press();
        return 0;
    }
    case WM_GETMINMAXINFO: {
        // The window keeps its designed size: maximised too.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE outer = outerSize(m_form.clientSize());
        limits->ptMinTrackSize = limits->ptMaxTrackSize = limits->ptMaxSize = POINT{outer.cx, outer.cy};
        return 0;
    }
    case WM_WINDOWPOSCHANGING:
        refusedSizeChange(*reinterpret_cast<WINDOWPOS*>(lParam));
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_SIZE) {
            // Asked as the change it would be: the whole work area.
            RECT work{};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            if (!m_form.allowsResize(work.right - work.left, work.bottom - work.top))
                return 0;
        }
        break;
    case WM_ACTIVATE:
        return activated(wParam, lParam);
    case WM_SETFOCUS:
        focusChanged();
        return 0;
    case WM_KILLFOCUS:
        // A button of the window took it from the picture that held it.
        if (wParam && GetParent(HWND(wParam)) == m_window)
            m_focusedPicture = nullptr;
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    case WM_UPDATEUISTATE:
        // The focus shows, or no longer, on a picture too.
        DefWindowProcW(m_window, message, wParam, lParam);
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    case WM_GETOBJECT:
        if (LONG(lParam) == LONG(OBJID_CLIENT) && m_accessible)
            return LresultFromObject(accessibleIid(), wParam, m_accessible.get());
        break;
    case WM_DESTROY:
        // The player closed the window: the game ends. Its resources go at
        // its last message (windowGone).
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}
