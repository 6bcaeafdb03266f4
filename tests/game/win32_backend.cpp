// The Win32 backend's own: the extended form of a full path, in which a
// picture opens at any length, the title of the box, what the system's
// PNG decoder keeps of its own, which the bound on decoding counts, and the
// focus event and help text a screen reader gets at the title.
#include "core/pictures/PictureCheck.h"
#include "core/Application.h"
#include "backends/win32/Win32Platform.h"
#include "backends/win32/Win32Window.h"
#include "backends/win32/Wic.h"
#include "support/GameFixture.h"
#include "png/Png.h"
#include "shared/PlayFolder.h"

#include <doctest.h>

#include <windows.h>
#include <oleacc.h>
#include <wincodec.h>

#include <algorithm>
#include <string>
#include <vector>

TEST_CASE("a full path takes the extended form that opens at any length")
{
    struct Row
    {
        const char* name;
        const wchar_t* full;
        const wchar_t* extended;
    };
    const Row rows[] = {
        {"drive", L"C:\\Games\\Wenderlow\\files\\poko1.png", L"\\\\?\\C:\\Games\\Wenderlow\\files\\poko1.png"},
        {"Wine's drive of the root", L"Z:\\tmp\\a\\files\\poko1.png", L"\\\\?\\Z:\\tmp\\a\\files\\poko1.png"},
        {"a share", L"\\\\server\\share\\files\\poko1.png", L"\\\\?\\UNC\\server\\share\\files\\poko1.png"},
        {"already extended", L"\\\\?\\C:\\files\\poko1.png", L"\\\\?\\C:\\files\\poko1.png"},
        {"a device", L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
        {"not full", L"files\\poko1.png", L"files\\poko1.png"},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            CHECK(extendedLengthPath(row.full) == row.extended);
        }
    }
}

TEST_CASE("the box's title is this program file's name up to its first dot")
{
    // This program is game_expectations.exe, wherever the tree lies.
    CHECK(programTitle() == "game_expectations");
}

namespace {

// The bits a pixel of the form WIC's decoder gives the picture in, as WIC
// itself says; 0 when it cannot tell.
unsigned decodedBitsPerPixel(const std::string& file)
{
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICComponentInfo* component = nullptr;
    IWICPixelFormatInfo* format = nullptr;
    UINT bits = 0;
    WICPixelFormatGUID kind{};
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory)))
        && SUCCEEDED(factory->CreateStream(&stream))
        && SUCCEEDED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(file.data())),
                                                  DWORD(file.size())))
        && SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder))
        && SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetPixelFormat(&kind))
        && SUCCEEDED(factory->CreateComponentInfo(kind, &component))
        && SUCCEEDED(component->QueryInterface(IID_IWICPixelFormatInfo, reinterpret_cast<void**>(&format))))
        format->GetBitsPerPixel(&bits);
    for (IUnknown* held : std::initializer_list<IUnknown*>{format, component, frame, decoder, stream, factory}) {
        if (held)
            held->Release();
    }
    return bits;
}

} // namespace

TEST_CASE("the bound counts no fewer bytes than the system's decoder keeps")
{
    struct Row
    {
        int depth;
        int colourType;
        bool transparency;
    };
    const Row rows[] = {
        {1, 0, false}, {2, 0, false}, {4, 0, false}, {8, 0, false}, {16, 0, false}, {8, 0, true}, {16, 0, true},
        {8, 2, false}, {16, 2, false}, {8, 2, true}, {16, 2, true},
        {1, 3, false}, {4, 3, false}, {8, 3, false}, {8, 3, true},
        {8, 4, false}, {16, 4, false}, {8, 6, false}, {16, 6, false},
    };
    PlayFolder folder(false);
    for (const Row& row : rows) {
        const std::string name = "depth " + std::to_string(row.depth) + ", colour type " + std::to_string(row.colourType)
            + (row.transparency ? ", tRNS" : "");
        SUBCASE(name.c_str())
        {
            const std::string file = png::picture(7, 3, row.depth, row.colourType, row.transparency);
            PictureHeader header;
            header.width = 7;
            header.height = 3;
            header.bitDepth = row.depth;
            header.colourType = row.colourType;
            header.transparency = row.transparency;
            const unsigned kept = decodedBitsPerPixel(file);
            REQUIRE(kept > 0);
            CHECK(unsigned(decoderBitsPerPixel(header)) >= kept);
            // And the game reads it.
            png::writeFile(folder.path() / "a.png", file);
            const Picture picture = loadPicture("a.png");
            CHECK(picture.width == 7);
            CHECK(picture.height == 3);
        }
    }
}

namespace {

// The focus events the program raises for its game window's children.
std::vector<long>* focusEvents = nullptr;

void CALLBACK noteFocus(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (focusEvents && object == OBJID_CLIENT && std::wstring(name) == gameWindowClass)
        focusEvents->push_back(child);
}

} // namespace

TEST_CASE("a screen reader is told that the title has the focus as the game shows, and reads how to start")
{
    std::vector<long> seen;
    focusEvents = &seen;
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &noteFocus,
                                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    REQUIRE(hook);
    {
        Game game;
        TForm1& form = *game.form;
        driver::pumpEvents();
        const long title = accessibleChildOf(form, *form.Title);
        CHECK(std::find(seen.begin(), seen.end(), title) != seen.end());

        // What it reads there: the name, then (as the proxy's help text
        // for UI Automation too) how to start.
        IAccessible* accessible = nullptr;
        REQUIRE(SUCCEEDED(AccessibleObjectFromWindow(dynamic_cast<Win32Window&>(form.peer()).handle(),
                                                     DWORD(OBJID_CLIENT), accessibleIid(),
                                                     reinterpret_cast<void**>(&accessible))));
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = title;
        BSTR help = nullptr;
        CHECK(accessible->get_accHelp(child, &help) == S_OK);
        CHECK(toUtf8(help ? std::wstring(help, SysStringLen(help)) : std::wstring()) == form.Title->accessibleDescription());
        SysFreeString(help);
        // Once the title is gone, it has no help to give.
        driver::key(driver::PlayerKey::Return);
        driver::pumpEvents();
        REQUIRE_FALSE(form.Title->isVisible());
        help = nullptr;
        CHECK(accessible->get_accHelp(child, &help) == S_FALSE);
        SysFreeString(help);
        accessible->Release();
    }
    UnhookWinEvent(hook);
    focusEvents = nullptr;
}
