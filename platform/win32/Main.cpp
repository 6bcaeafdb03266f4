// The program start on Windows: the window, with the embedded title picture.
#include "Resources.h"
#include "Wic.h"
#include "resources.h"

#include <windows.h>
#include <objbase.h>

namespace {

// Client-area size of the window. AdjustWindowRectEx below turns it into the outer size, so the
// area the picture is painted in is exactly 560 by 380.
constexpr int clientWidth = 560;
constexpr int clientHeight = 380;
constexpr DWORD windowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Filled once in wWinMain before the window exists, then read by every WM_PAINT. Until decodePng
// fills it, it holds DecodedPicture's defaults: 0 by 0, no pixels.
DecodedPicture title;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = title.width;
        // A negative height makes the bitmap top-down, matching DecodedPicture's top row first.
        info.bmiHeader.biHeight = -title.height;
        info.bmiHeader.biPlanes = 1;
        // With 32 bits and BI_RGB each pixel is read as blue, green, red and an unused byte;
        // SetDIBitsToDevice copies the pixels to the client area's top-left corner rather than
        // blending them.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, DWORD(title.width), DWORD(title.height), 0, 0, 0, UINT(title.height),
                          title.pixels.data(), &info, DIB_RGB_COLORS);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        // This makes GetMessageW return 0, which ends the loop in wWinMain.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    // COM must be set up on this thread before decodePng makes the WIC factory on first use.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const ResourceBytes png = resourceBytes(WENDERLOW_TITLE_PICTURE);
    decodePng(png.data, png.size, title);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(WENDERLOW_ICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"WenderlowGameWindow";
    RegisterClassExW(&windowClass);

    RECT outer{0, 0, clientWidth, clientHeight};
    // Grows the rectangle by the caption and borders of windowStyle; FALSE because the window has
    // no menu.
    AdjustWindowRectEx(&outer, windowStyle, FALSE, 0);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Wenderlow", windowStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; testing for > 0 ends the loop in both
    // cases.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    // The WM_QUIT's wParam, the 0 passed to PostQuitMessage.
    return int(message.wParam);
}
