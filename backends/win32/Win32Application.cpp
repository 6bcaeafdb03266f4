// The program's connection to the desktop and its message loop on Windows.
#include "core/Application.h"
#include "core/WindowPeer.h"

#include "Win32Platform.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <string>

// Nothing of Windows' needs keeping beyond the calls below.
struct Application::Platform
{
};

Application::Application(int, char*[])
{
    // WIC and the accessible objects are COM; one apartment, the UI thread's.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    TextPainter::loadEmbeddedFonts();
}

Application::~Application()
{
    CoUninitialize();
}

int Application::run()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        deliverMessage(message);
    return int(message.wParam);
}

void deliverMessage(MSG& message)
{
    // Enter and Space are the form's to decide, wherever the focus is; a
    // key they took, a held key's repeats among them, goes no further.
    if (keyTakenByGame(message))
        return;
    // Tab and Shift+Tab among the buttons.
    HWND window = gameWindowForDialogKeys();
    if (window && IsDialogMessageW(window, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

std::string programTitle()
{
    // The file actually running, whatever it was started as, at any length:
    // a path that does not fit is cut short and its length is the buffer's.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        // No path is longer than the system's longest, 32767 characters.
        if (name.size() > 32768) {
            name.clear();
            break;
        }
        name.resize(name.size() * 2);
    }
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.find(L'.');
    if (dot != std::wstring::npos)
        name.erase(dot);
    return toUtf8(name);
}
