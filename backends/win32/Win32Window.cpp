#include "Win32Window.h"

#include "ResourceIds.h"
#include "Win32ErrorBox.h"
#include "core/Application.h"

#include <commctrl.h>
#include <oleacc.h>
#include <uxtheme.h>
#include <vsstyle.h>

#include <algorithm>

namespace {

constexpr DWORD windowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
// Posted to the window to press the control whose index it carries.
constexpr UINT pressMessage = WM_APP + 1;
// Button ids stay clear of IDOK and IDCANCEL, which IsDialogMessage sends.
constexpr int firstButtonId = 100;

HWND dialogKeysWindow = nullptr;

COLORREF colourRef(Colour c)
{
    return RGB(c.red, c.green, c.blue);
}

RECT toRect(const Rect& r)
{
    return RECT{r.left, r.top, r.left + r.width, r.top + r.height};
}

SIZE outerSize(const Size& client)
{
    RECT outer{0, 0, client.width, client.height};
    AdjustWindowRectEx(&outer, windowStyle, FALSE, 0);
    return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

void registerClass()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // A double click reaches the window as such, so that its second half
        // can be told from a new click.
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(WENDERLOW_ICON));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = gameWindowClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// UI Automation's notification, where the system has it (Windows 10 1709 and
// later; Wine has none): looked up at run time so that the program starts
// everywhere.
void raiseUiaNotification(HWND window, const std::wstring& text)
{
    using HostProvider = HRESULT(WINAPI*)(HWND, IUnknown**);
    using RaiseNotification = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);
    static HostProvider hostProvider = nullptr;
    static RaiseNotification raise = nullptr;
    static const bool looked = [] {
        // From the system folder only, never from beside the program.
        HMODULE uia = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (uia) {
            hostProvider = reinterpret_cast<HostProvider>(
                reinterpret_cast<void*>(GetProcAddress(uia, "UiaHostProviderFromHwnd")));
            raise = reinterpret_cast<RaiseNotification>(
                reinterpret_cast<void*>(GetProcAddress(uia, "UiaRaiseNotificationEvent")));
        }
        return true;
    }();
    (void)looked;
    if (!hostProvider || !raise)
        return;
    IUnknown* provider = nullptr;
    if (FAILED(hostProvider(window, &provider)) || !provider)
        return;
    BSTR spoken = SysAllocStringLen(text.data(), UINT(text.size()));
    BSTR activity = SysAllocString(L"Wenderlow.announcement");
    // NotificationKind_ActionCompleted, NotificationProcessing_ImportantMostRecent:
    // each press's news replaces what is still unsaid of the last.
    raise(provider, 2, 1, spoken, activity);
    SysFreeString(activity);
    SysFreeString(spoken);
    provider->Release();
}

} // namespace

HWND gameWindowForDialogKeys()
{
    return dialogKeysWindow;
}

std::unique_ptr<WindowPeer> makeWindowPeer(Form& form)
{
    return std::make_unique<Win32Window>(form);
}

Win32Window::Win32Window(Form& form)
    : m_form(form)
{
    create();
}

Win32Window::~Win32Window()
{
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    if (m_accessible) {
        disconnectWindowAccessible(m_accessible);
        m_accessible->Release();
    }
    if (m_canvas)
        DeleteObject(m_canvas);
    for (HICON icon : {m_bigIcon, m_smallIcon}) {
        if (icon)
            DestroyIcon(icon);
    }
    if (dialogKeysWindow == m_window)
        dialogKeysWindow = nullptr;
}

void Win32Window::create()
{
    registerClass();
    const SIZE outer = outerSize(m_form.clientSize());
    m_window = CreateWindowExW(0, gameWindowClass, L"", windowStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, LONG_PTR(this));
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, LONG_PTR(&Win32Window::windowProc));
    dialogKeysWindow = m_window;
    m_accessible = makeWindowAccessible(*this);
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

const TextPainter& Win32Window::painter(const Font& font) const
{
    auto& made = m_painters[{font.pixelHeight, font.bold}];
    if (!made)
        made = std::make_unique<TextPainter>(font);
    return *made;
}

void Win32Window::controlAdded(Control& control)
{
    if (control.kind() == Control::Kind::PushButton) {
        const auto& button = static_cast<const PushButton&>(control);
        const Rect& r = control.geometry();
        const int id = firstButtonId + int(m_buttons.size());
        HWND made = CreateWindowExW(0, WC_BUTTONW, toWide(button.caption()).c_str(),
                                    WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | (control.isVisible() ? WS_VISIBLE : 0),
                                    r.left, r.top, r.width, r.height, m_window,
                                    reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
        SetWindowSubclass(made, &Win32Window::buttonProc, 0, 0);
        if (m_windowFont)
            SendMessageW(made, WM_SETFONT, WPARAM(m_windowFont), FALSE);
        // The buttons lie above every picture and label, which the window
        // draws beneath its child windows. Among themselves the dialog keys
        // (Tab, Shift+Tab, the arrows) walk the stacking order from the top,
        // so each new button goes below the ones before it: the keys then go
        // down the buttons in the order they were made, their tab order,
        // whatever order they are shown in. The game's buttons never overlap.
        SetWindowPos(made, m_lastButton ? m_lastButton : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_lastButton = made;
        m_buttons[&control] = made;
    }
    InvalidateRect(m_window, nullptr, FALSE);
}

HWND Win32Window::buttonWindow(const Control& control) const
{
    const auto found = m_buttons.find(&control);
    return found == m_buttons.end() ? nullptr : found->second;
}

Control* Win32Window::controlOfButton(HWND button) const
{
    for (const auto& [control, window] : m_buttons) {
        if (window == button)
            return const_cast<Control*>(control);
    }
    return nullptr;
}

void Win32Window::controlChanged(Control& control, Control::Change what)
{
    const long child = accessibleChildOf(m_form, control);
    if (HWND button = buttonWindow(control)) {
        switch (what) {
        case Control::Change::Visibility:
            ShowWindow(button, control.isVisible() ? SW_SHOWNA : SW_HIDE);
            keepFocusOnAVisibleButton();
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
    } else {
        // Pictures and labels are drawn on the window's canvas.
        InvalidateRect(m_window, nullptr, FALSE);
    }
    if (what == Control::Change::Visibility)
        NotifyWinEvent(control.isVisible() ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, m_window, OBJID_CLIENT, child);
    else if (what == Control::Change::Caption || what == Control::Change::Name || what == Control::Change::Picture)
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, m_window, OBJID_CLIENT, child);
    else if (what == Control::Change::Geometry)
        NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, m_window, OBJID_CLIENT, child);
}

void Win32Window::keepFocusOnAVisibleButton()
{
    HWND focus = GetFocus();
    if (focus && controlOfButton(focus) && IsWindowVisible(focus))
        return;
    if (focus && focus != m_window && !controlOfButton(focus))
        return; // another window of ours (the error box) has it
    // The first visible button in tab order takes the focus, as one that
    // appears does when nothing else holds it.
    for (const auto& control : m_form.controls()) {
        if (HWND button = buttonWindow(*control); button && control->isVisible()) {
            if (GetActiveWindow() == m_window)
                SetFocus(button);
            return;
        }
    }
    if (focus && GetActiveWindow() == m_window)
        SetFocus(m_window);
}

void Win32Window::windowChanged()
{
    SetWindowTextW(m_window, toWide(m_form.caption()).c_str());
    m_windowFont = painter(m_form.font()).primary();
    for (const auto& [control, button] : m_buttons)
        SendMessageW(button, WM_SETFONT, WPARAM(m_windowFont), TRUE);
    InvalidateRect(m_window, nullptr, FALSE);
}

namespace {

// An icon from a picture: its colour with alpha, no mask needed.
HICON iconFromPicture(const Picture& picture)
{
    if (picture.isNull())
        return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = picture.width;
    header.bV5Height = picture.height; // bottom-up, as icons are stored
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour)
        return nullptr;
    auto* rows = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.pixels.begin() + std::ptrdiff_t(y) * picture.width, picture.width,
                    rows + std::ptrdiff_t(picture.height - 1 - y) * picture.width);
    // A clear mask: the colour's alpha says what shows. A bitmap made
    // without bits holds whatever its memory held, so the bits are given.
    const std::vector<unsigned char> clear(std::size_t((picture.width + 15) / 16 * 2) * std::size_t(picture.height));
    HBITMAP mask = CreateBitmap(picture.width, picture.height, 1, 1, clear.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    // The icon holds copies of both bitmaps; the window holds the icon until
    // it is destroyed, and the peer destroys the icon after it.
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

} // namespace

void Win32Window::setIcon(const Picture& icon)
{
    // The caption's and the task bar's icon. Explorer takes the program's
    // icon resource, which holds the same heart from 16 to 256 pixels; the
    // small one comes from there where the system reads it.
    m_bigIcon = iconFromPicture(icon);
    m_smallIcon = HICON(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(WENDERLOW_ICON), IMAGE_ICON,
                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(m_window, WM_SETICON, ICON_BIG, LPARAM(m_bigIcon));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL, LPARAM(m_smallIcon ? m_smallIcon : m_bigIcon));
}

Size Win32Window::textExtent(const Label& label) const
{
    HDC dc = GetDC(m_window);
    const Size size = painter(label.font()).extent(dc, toWide(label.caption()));
    ReleaseDC(m_window, dc);
    return size;
}

void Win32Window::show()
{
    windowChanged();
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
}

void Win32Window::announce(const std::string& text)
{
    m_announcement = toWide(text);
    const long child = announcementChild(m_form);
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, m_window, OBJID_CLIENT, child);
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, m_window, OBJID_CLIENT, child);
    raiseUiaNotification(m_window, m_announcement);
}

void Win32Window::showErrorBox(const std::string& title, const ErrorReport& report)
{
    // Owned by the window, which it disables while it is up: no click or key
    // reaches the game until OK is pressed.
    showErrorDialog(m_window, toWide(title), report);
    m_form.errorBoxClosed();
    keepFocusOnAVisibleButton();
}

Picture Win32Window::embeddedPicture(const char* name) const
{
    return ::embeddedPicture(name);
}

Picture Win32Window::loadPicture(const char* path) const
{
    return ::loadPicture(path);
}

std::string Win32Window::programTitle() const
{
    return ::programTitle();
}

void Win32Window::pressLater(std::size_t index)
{
    PostMessageW(m_window, pressMessage, WPARAM(index), 0);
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

void Win32Window::pressFocusedButton()
{
    if (Control* control = controlOfButton(GetFocus()))
        control->press();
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

void Win32Window::paint(HDC target, const RECT& area)
{
    const Size client = m_form.clientSize();
    HDC dc = CreateCompatibleDC(target);
    if (!m_canvas)
        m_canvas = CreateCompatibleBitmap(target, client.width, client.height);
    HGDIOBJ oldBitmap = SelectObject(dc, m_canvas);

    // Drawn whole off screen and copied at once, so nothing flickers.
    HBRUSH face = CreateSolidBrush(colourRef(m_form.faceColour()));
    const RECT all{0, 0, client.width, client.height};
    FillRect(dc, &all, face);
    DeleteObject(face);
    for (const auto& control : m_form.controls()) {
        if (!control->isVisible())
            continue;
        const Rect& r = control->geometry();
        if (control->kind() == Control::Kind::Image) {
            const Picture& picture = *static_cast<const Image&>(*control).picture();
            if (picture.isNull())
                continue;
            // Natural size from the top-left corner, cut at the control's box.
            const int width = std::min(picture.width, r.width);
            const int height = std::min(picture.height, r.height);
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = picture.width;
            info.bmiHeader.biHeight = -picture.height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            if (picture.opaque) {
                StretchDIBits(dc, r.left, r.top, width, height, 0, 0, width, height, picture.pixels.data(), &info,
                              DIB_RGB_COLORS, SRCCOPY);
            } else {
                void* bits = nullptr;
                HBITMAP layer = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
                if (!layer)
                    continue;
                std::copy(picture.pixels.begin(), picture.pixels.end(), static_cast<std::uint32_t*>(bits));
                HDC source = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(source, layer);
                const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                GdiAlphaBlend(dc, r.left, r.top, width, height, source, 0, 0, width, height, blend);
                SelectObject(source, old);
                DeleteDC(source);
                DeleteObject(layer);
            }
        } else if (control->kind() == Control::Kind::Label) {
            const auto& label = static_cast<const Label&>(*control);
            painter(label.font()).draw(dc, toWide(label.caption()), r.left, r.top, colourRef(m_form.textColour()),
                                       toRect(r));
        }
    }
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc, area.left, area.top,
           SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
}

void Win32Window::drawButton(NMCUSTOMDRAW& draw)
{
    HWND button = draw.hdr.hwndFrom;
    RECT box = draw.rc;
    const bool pushed = (draw.uItemState & CDIS_SELECTED) != 0;
    const bool focused = (draw.uItemState & CDIS_FOCUS) != 0;
    const bool isDefault = (draw.uItemState & CDIS_DEFAULT) != 0;
    if (HTHEME theme = OpenThemeData(button, L"BUTTON")) {
        const int state = pushed ? PBS_PRESSED : (draw.uItemState & CDIS_HOT) ? PBS_HOT
                        : isDefault || focused ? PBS_DEFAULTED : PBS_NORMAL;
        DrawThemeParentBackground(button, draw.hdc, &box);
        DrawThemeBackground(theme, draw.hdc, BP_PUSHBUTTON, state, &box, nullptr);
        CloseThemeData(theme);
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
}

LRESULT CALLBACK Win32Window::buttonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR)
{
    // Whether the first half of a double click landed on this button; one
    // that appeared under the pointer in between must not take the second.
    static const wchar_t ownsPress[] = L"WenderlowOwnsPress";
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
    case WM_SHOWWINDOW:
        RemovePropW(button, ownsPress);
        break;
    default:
        break;
    }
    if (message == WM_LBUTTONDOWN)
        SetPropW(button, ownsPress, HANDLE(1));
    if (message == WM_LBUTTONDBLCLK && !GetPropW(button, ownsPress))
        return 0;
    if (message == WM_NCDESTROY) {
        RemovePropW(button, ownsPress);
        RemoveWindowSubclass(button, &Win32Window::buttonProc, 0);
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_window, &ps);
        paint(dc, ps.rcPaint);
        EndPaint(m_window, &ps);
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
        // Under IsDialogMessage, Enter on a button that got the focus by a
        // click or at the start arrives as IDOK.
        if (!lParam && LOWORD(wParam) == IDOK) {
            pressFocusedButton();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == NM_CUSTOMDRAW && controlOfButton(header->hwndFrom)) {
            auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
            if (draw->dwDrawStage == CDDS_PREPAINT) {
                drawButton(*draw);
                return CDRF_SKIPDEFAULT;
            }
            return CDRF_DODEFAULT;
        }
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
        // The focus a button had comes back with the window.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            m_lastFocus = controlOfButton(focus) ? focus : nullptr;
        } else if (m_lastFocus && IsWindowVisible(m_lastFocus)) {
            SetFocus(m_lastFocus);
            return 0;
        } else {
            DefWindowProcW(m_window, message, wParam, lParam);
            keepFocusOnAVisibleButton();
            return 0;
        }
        break;
    case WM_GETOBJECT:
        if (LONG(lParam) == LONG(OBJID_CLIENT) && m_accessible)
            return LresultFromObject(accessibleIid(), wParam, m_accessible);
        break;
    case WM_DESTROY:
        if (m_accessible) {
            disconnectWindowAccessible(m_accessible);
            m_accessible->Release();
            m_accessible = nullptr;
        }
        if (dialogKeysWindow == m_window)
            dialogKeysWindow = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}
