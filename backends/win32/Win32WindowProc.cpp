// The window procedure: the mouse on the pictures, the buttons' presses, the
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
    case WM_LBUTTONDBLCLK: {
        // The pictures are drawn by the window: the form says which one a
        // click lands on, and what comes of it.
        Control* picture = m_form.pictureAt(short(LOWORD(lParam)), short(HIWORD(lParam)));
        if (picture && m_form.mouse().down(*picture, message == WM_LBUTTONDOWN ? 1 : 2))
            SetCapture(m_window);
        return 0;
    }
    case WM_LBUTTONUP: {
        Control* over = m_form.pictureAt(short(LOWORD(lParam)), short(HIWORD(lParam)));
        if (GetCapture() == m_window) {
            m_releasingCapture = true;
            ReleaseCapture();
            m_releasingCapture = false;
        }
        m_form.mouse().up(over);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (!m_releasingCapture)
            m_form.mouse().lost();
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
