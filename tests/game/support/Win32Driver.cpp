// The shared expectations on the Win32 platform, compiled by the Windows
// build only. Input reaches the game window as the system delivers it:
// BM_CLICK to a button's own window, and the mouse down and up to the window
// over the title, whose pictures are drawn on the window's canvas; keys go
// through the system's input (SendInput) to the window with the focus, and
// are taken from the queue by the program's own message loop. What has the
// focus and the default action are read and asked through the window's
// accessible object, as a screen reader does. The error box, a dialog of the
// system's dialog class as a message box is, is found from a CBT hook as it
// activates.
#include "support/Driver.h"

#include "core/Controls.h"
#include "core/Form.h"
#include "backends/win32/Win32Window.h"

#include <doctest.h>

#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

Win32Window& windowOf(const Form& form)
{
    return dynamic_cast<Win32Window&>(form.peer());
}

std::wstring windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The message of a message box: its static control that shows text (the
// other one shows the icon).
std::wstring messageOf(HWND box)
{
    std::wstring message;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) -> BOOL {
            if (_wcsicmp(className(child).c_str(), L"Static") != 0
                || (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                return TRUE;
            std::wstring text = windowText(child);
            if (text.empty())
                return TRUE;
            *reinterpret_cast<std::wstring*>(found) = std::move(text);
            return FALSE;
        },
        LPARAM(&message));
    return message;
}

ErrorBoxWatcher* watching = nullptr;
constexpr wchar_t seenMark[] = L"WenderlowTestsSawThisBox";

LRESULT CALLBACK watchBoxes(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && watching) {
        HWND box = HWND(wParam);
        HWND owner = GetWindow(box, GW_OWNER);
        // A dialog of the system's class owned by the game window, seen for
        // the first time (it activates again when focus comes back to it).
        if (className(box) == L"#32770" && owner && className(owner) == gameWindowClass
            && !GetPropW(box, seenMark)) {
            SetPropW(box, seenMark, HANDLE(1));
            watching->note({toUtf8(windowText(box)), toUtf8(messageOf(box))});
            // OK is pressed once the box's own loop runs.
            if (HWND ok = GetDlgItem(box, IDOK))
                PostMessageW(ok, BM_CLICK, 0, 0);
            else
                PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

void driver::click(const Control& control)
{
    Win32Window& window = windowOf(formOf(control));
    if (HWND button = window.buttonWindow(control)) {
        SendMessageW(button, BM_CLICK, 0, 0);
        return;
    }
    const Rect& box = control.geometry();
    const Size client = formOf(control).clientSize();
    const int x = (box.left + std::min(box.left + box.width, client.width)) / 2;
    const int y = (box.top + std::min(box.top + box.height, client.height)) / 2;
    SendMessageW(window.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(window.handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void driver::pumpEvents()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        deliverMessage(message);
}

namespace {

// The window's accessible object, as another program gets it.
IAccessible* accessibleOf(const Form& form)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(windowOf(form).handle(), DWORD(OBJID_CLIENT), accessibleIid(),
                                          reinterpret_cast<void**>(&accessible))))
        return nullptr;
    return accessible;
}

VARIANT childVariant(long id)
{
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

} // namespace

void driver::key(PlayerKey key, int repeats)
{
    // The keyboard goes to the active window: the game's, which the
    // system's input then hands to the window with its focus.
    HWND window = gameWindowForDialogKeys();
    REQUIRE_MESSAGE(window, "no game window to type into");
    REQUIRE_MESSAGE(GetForegroundWindow() == window, "the game window does not have the keyboard");
    const WORD code = key == PlayerKey::Space ? VK_SPACE : VK_RETURN;
    // The keypad's Enter is the same virtual key with the extended bit.
    const DWORD extended = key == PlayerKey::KeypadEnter ? KEYEVENTF_EXTENDEDKEY : 0;
    std::vector<INPUT> strokes;
    const auto stroke = [&](DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.wScan = WORD(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = extended | flags;
        strokes.push_back(input);
    };
    // A key held down: the system marks each down after the first as a
    // repeat (bit 30 of lParam), as it does the keyboard's own repeats.
    for (int i = 0; i <= repeats; ++i)
        stroke(0);
    stroke(KEYEVENTF_KEYUP);
    REQUIRE(SendInput(UINT(strokes.size()), strokes.data(), sizeof(INPUT)) == strokes.size());
}

void driver::defaultAction(const Control& control)
{
    const Form& form = formOf(control);
    IAccessible* accessible = accessibleOf(form);
    REQUIRE_MESSAGE(accessible, "the window has no accessible object");
    const HRESULT done = accessible->accDoDefaultAction(childVariant(accessibleChildOf(form, control)));
    accessible->Release();
    // The press itself comes from the message loop.
    CHECK(done == S_OK);
}

const Control* driver::focusedControl(const Form& form)
{
    IAccessible* accessible = accessibleOf(form);
    if (!accessible)
        return nullptr;
    VARIANT focus;
    VariantInit(&focus);
    const HRESULT got = accessible->get_accFocus(&focus);
    accessible->Release();
    if (got != S_OK || focus.vt != VT_I4 || focus.lVal <= 0)
        return nullptr;
    const auto& controls = form.controls();
    const std::size_t index = std::size_t(focus.lVal - 1);
    return index < controls.size() ? controls[index].get() : nullptr;
}

std::string driver::platformAnnouncement(const Form& form)
{
    // Read as a screen reader reads it: the name of the window's live region,
    // through the window's accessible object.
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(windowOf(form).handle(), DWORD(OBJID_CLIENT), accessibleIid(),
                                          reinterpret_cast<void**>(&accessible)))
        || !accessible)
        return "(no accessible object)";
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = announcementChild(form);
    BSTR name = nullptr;
    const HRESULT got = accessible->get_accName(child, &name);
    accessible->Release();
    if (FAILED(got))
        return "(the live region has no name)";
    const std::string text = name ? toUtf8(std::wstring(name, SysStringLen(name))) : std::string();
    SysFreeString(name);
    return text;
}

struct ErrorBoxWatcher::Platform
{
    HHOOK hook = nullptr;
    ErrorBoxWatcher* before = nullptr;
};

ErrorBoxWatcher::ErrorBoxWatcher()
    : m_platform(std::make_unique<Platform>())
{
    m_platform->before = watching;
    watching = this;
    m_platform->hook = SetWindowsHookExW(WH_CBT, &watchBoxes, nullptr, GetCurrentThreadId());
}

ErrorBoxWatcher::~ErrorBoxWatcher()
{
    if (m_platform->hook)
        UnhookWindowsHookEx(m_platform->hook);
    watching = m_platform->before;
}

// A Unicode console program (-municode) starts at wmain.
int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(toUtf8(argv[i]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return runExpectations(argc, pointers.data());
}

bool driver::hasLocksWithoutSharing()
{
    return true;
}

std::shared_ptr<void> driver::holdWithoutSharing(const std::string& path)
{
    std::wstring wide(path.size(), L'\0');
    wide.resize(std::size_t(MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), wide.data(), int(wide.size()))));
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    return std::shared_ptr<void>(file, [](void* held) { CloseHandle(held); });
}

bool driver::picturesComeFromAServer()
{
    return false;
}
