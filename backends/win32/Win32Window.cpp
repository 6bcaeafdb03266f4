// The window peer: the top-level window and its class, what the form tells
// it, and the one place the window's resources are let go. The window
// procedure, the canvas and the buttons have files of their own.
#include "Win32Window.h"

#include "ResourceIds.h"
#include "Win32ErrorBox.h"
#include "core/Application.h"

#include <oleacc.h>

#include <algorithm>

namespace {

HWND dialogKeysWindow = nullptr;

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
    // Closed by the player, the window has let go of its resources already
    // and no longer carries this peer.
    if (m_window && GetWindowLongPtrW(m_window, GWLP_USERDATA) == LONG_PTR(this)) {
        m_goingWithPeer = true;
        DestroyWindow(m_window);
    }
}

void Win32Window::LetGoOfAccessible::operator()(IAccessible* accessible) const
{
    // A client that still holds the object gets errors from now on.
    disconnectWindowAccessible(accessible);
    accessible->Release();
}

SIZE Win32Window::outerSize(const Size& client)
{
    RECT outer{0, 0, client.width, client.height};
    AdjustWindowRectEx(&outer, windowStyle, FALSE, 0);
    return SIZE{outer.right - outer.left, outer.bottom - outer.top};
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
    // Whether the focus shows at start is the system's to say from the last
    // input, as it says for a dialog.
    SendMessageW(m_window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
    m_accessible.reset(makeWindowAccessible(*this));
}

// The window's last message (WM_NCDESTROY), whether the player closed it or
// the peer took it down: what it held goes with it, and the owners free
// anything a window that was never made leaves.
void Win32Window::windowGone()
{
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    m_accessible.reset();
    if (dialogKeysWindow == m_window)
        dialogKeysWindow = nullptr;
    m_canvas.reset();
    m_bigIcon.reset();
    m_smallIcon.reset();
}

void Win32Window::controlAdded(Control& control)
{
    if (control.kind() == Control::Kind::PushButton)
        addButton(control);
    InvalidateRect(m_window, nullptr, FALSE);
}

HWND Win32Window::buttonWindow(const Control& control) const
{
    const auto found = m_buttons.find(&control);
    return found == m_buttons.end() ? nullptr : found->second;
}

void Win32Window::controlChanged(Control& control, Control::Change what)
{
    const long child = accessibleChildOf(m_form, control);
    if (HWND button = buttonWindow(control)) {
        buttonChanged(button, control, what);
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
OwnedIcon iconFromPicture(const Picture& picture)
{
    if (picture.isNull())
        return {};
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
    OwnedBitmap colour;
    {
        const WindowDc screen{nullptr};
        colour.reset(CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                      nullptr, 0));
    }
    if (!colour)
        return {};
    auto* rows = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.pixels.begin() + std::ptrdiff_t(y) * picture.width, picture.width,
                    rows + std::ptrdiff_t(picture.height - 1 - y) * picture.width);
    // A clear mask: the colour's alpha says what shows. A bitmap made
    // without bits holds whatever its memory held, so the bits are given.
    const std::vector<unsigned char> clear(std::size_t((picture.width + 15) / 16 * 2) * std::size_t(picture.height));
    const OwnedBitmap mask{CreateBitmap(picture.width, picture.height, 1, 1, clear.data())};
    ICONINFO info{TRUE, 0, 0, mask.get(), colour.get()};
    // The icon holds copies of both bitmaps.
    return OwnedIcon{CreateIconIndirect(&info)};
}

} // namespace

void Win32Window::setIcon(const Picture& icon)
{
    // The caption's and the task bar's icon. Explorer takes the program's
    // icon resource, which holds the same heart from 16 to 256 pixels; the
    // small one comes from there where the system reads it.
    OwnedIcon big = iconFromPicture(icon);
    OwnedIcon small{HICON(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(WENDERLOW_ICON), IMAGE_ICON,
                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0))};
    SendMessageW(m_window, WM_SETICON, ICON_BIG, LPARAM(big.get()));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL, LPARAM(small ? small.get() : big.get()));
    // The window holds its icons until it is gone; the ones it held before
    // these are free now.
    m_bigIcon = std::move(big);
    m_smallIcon = std::move(small);
}

Size Win32Window::textExtent(const Label& label) const
{
    const WindowDc dc{m_window};
    return painter(label.font()).extent(dc.get(), toWide(label.caption()));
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
