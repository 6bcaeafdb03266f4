// The least a plain Win32 program does to show what the game's window shows:
// the 560 × 380 title picture, embedded as a resource and decoded by WIC as
// the game does it, two Japanese labels and one button where the game has
// them, in the system's fonts. The yardstick for the Windows start-up figure.
#include <windows.h>
#include <commctrl.h>
#include <wincodec.h>

#include <initializer_list>

namespace {

// The decoded title bitmap, set once in wWinMain before the window exists; every WM_PAINT copies
// from it.
HBITMAP picture;

// Each step of the && chain runs only if the one before succeeded, so any failure leaves bitmap
// null. The frame is converted to 32-bit premultiplied BGRA and copied into a DIB section that GDI
// can select and blit.
HBITMAP decodeTitle()
{
    HRSRC found = FindResourceW(nullptr, L"TITLE", MAKEINTRESOURCEW(10)); // RT_RCDATA
    const DWORD size = found ? SizeofResource(nullptr, found) : 0;
    const void* bytes = found ? LockResource(LoadResource(nullptr, found)) : nullptr;
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICBitmapSource* converted = nullptr;
    HBITMAP bitmap = nullptr;
    if (bytes && SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_PPV_ARGS(&factory)))
        && SUCCEEDED(factory->CreateStream(&stream))
        && SUCCEEDED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), size))
        && SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder))
        && SUCCEEDED(decoder->GetFrame(0, &frame))
        && SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame, &converted))) {
        UINT width = 0, height = 0;
        converted->GetSize(&width, &height);
        BITMAPINFO info{};
        // The negative height makes the DIB top-down, so WIC's first row lands at the top. The
        // stride is four bytes a pixel: for 560 × 380 that is 2240 bytes a row and 851,200 in all.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), LONG(width), -LONG(height), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap)
            converted->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE*>(bits));
    }
    // Releases every interface that was made, in reverse order of creation, whichever step ended
    // the chain; the ones never made are still null and are skipped.
    for (IUnknown* used : {static_cast<IUnknown*>(converted), static_cast<IUnknown*>(frame),
                           static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(stream),
                           static_cast<IUnknown*>(factory)})
        if (used)
            used->Release();
    return bitmap;
}

// A negative height asks for a character height in pixels rather than a cell height. The old font
// is selected back before the new one is deleted, so that the font is no longer in the DC when it
// is deleted.
void label(HDC dc, const wchar_t* text, int x, int y, int pixels, bool bold)
{
    HFONT font = CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                             CLEARTYPE_QUALITY, 0, L"MS UI Gothic");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, x, y, text, lstrlenW(text));
    SelectObject(dc, old);
    DeleteObject(font);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, picture);
        // The picture goes down first and the labels are drawn over it with a transparent
        // background; in the other order the blit would cover the text.
        BitBlt(dc, 0, 0, 560, 380, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        label(dc, L"4月第1週", 16, 16, 21, true);
        label(dc, L"わたし、ポコ！", 32, 288, 15, false);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        // Posting the quit message makes GetMessageW return 0, which ends the loop in wWinMain.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    // COM must be initialised on this thread before decodeTitle calls CoCreateInstance.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    picture = decodeTitle();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"MinimalWindow";
    RegisterClassW(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer{0, 0, 560, 380};
    // Grows the 560 × 380 rectangle by the caption and borders of this style, so the client area,
    // not the whole window, matches the picture's size.
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    HWND window = CreateWindowExW(0, L"MinimalWindow", L"minimal", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance,
                                  nullptr);
    CreateWindowExW(0, L"BUTTON", L"つぎへ", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 408, 32, 129, 49,
                    window, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    // The test is > 0 rather than != 0 because GetMessageW returns -1 on error, which would
    // otherwise keep the loop spinning.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
