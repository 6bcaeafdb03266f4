// The Win32 backend's own: the extended form of a full path, in which a
// picture opens at any length, the title of the box, the form in which the
// system's PNG decoder gives each kind of picture, which says whose rules
// make its pixels, and what a screen reader gets at the title: the focus
// event, the help text, and UI Automation's Invoke through the accessible
// object's IAccessibleEx.
#include "core/Application.h"
#include "backends/win32/Win32Platform.h"
#include "backends/win32/Win32Window.h"
#include "backends/win32/Wic.h"
#include "core/pictures/PictureCheck.h"
#include "support/GameFixture.h"
#include "png/Png.h"
#include "shared/PlayFolder.h"

#include <doctest.h>

#include <windows.h>
#include <oleacc.h>
#include <servprov.h>
#include <uiautomationcore.h>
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

// The form WIC's decoder gives the picture in, as WIC itself says.
WICPixelFormatGUID decodedForm(const std::string& file)
{
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    WICPixelFormatGUID kind = GUID_WICPixelFormatUndefined;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory)))
        && SUCCEEDED(factory->CreateStream(&stream))
        && SUCCEEDED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(file.data())),
                                                  DWORD(file.size())))
        && SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder))
        && SUCCEEDED(decoder->GetFrame(0, &frame)))
        frame->GetPixelFormat(&kind);
    for (IUnknown* held : std::initializer_list<IUnknown*>{frame, decoder, stream, factory}) {
        if (held)
            held->Release();
    }
    return kind;
}

} // namespace

// Palette indices and 16-bit samples are read as WIC decodes them, so that
// the core's colours and rounding make the pixels, not WIC's converter,
// which looks an index beyond the palette up in memory it never set and
// rounds 16-bit samples its own way.
TEST_CASE("palette indices and 16-bit samples are read as WIC decodes them")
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
        {1, 3, false}, {2, 3, false}, {4, 3, false}, {8, 3, false}, {8, 3, true},
        {8, 4, false}, {16, 4, false}, {8, 6, false}, {16, 6, false},
    };
    PlayFolder folder(false);
    for (const Row& row : rows) {
        const std::string name = "depth " + std::to_string(row.depth) + ", colour type " + std::to_string(row.colourType)
            + (row.transparency ? ", tRNS" : "");
        SUBCASE(name.c_str())
        {
            const std::string file = png::picture(7, 3, row.depth, row.colourType, row.transparency);
            const WicRead expected = row.colourType == 3 ? WicRead::Indices
                                   : row.depth == 16     ? WicRead::SixteenBit
                                                         : WicRead::Converted;
            PictureHeader header;
            header.bitDepth = row.depth;
            header.colourType = row.colourType;
            CHECK(int(wicReadOf(decodedForm(file), header)) == int(expected));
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

// The window's accessible object, as a screen reader gets it.
IAccessible* accessibleOf(const Form& form)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(dynamic_cast<Win32Window&>(form.peer()).handle(), DWORD(OBJID_CLIENT),
                                          accessibleIid(), reinterpret_cast<void**>(&accessible))))
        return nullptr;
    return accessible;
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

        // What it reads there as help: how to start.
        IAccessible* accessible = accessibleOf(form);
        REQUIRE(accessible);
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

namespace {

// The interfaces' ids as UI Automation's proxy asks for them, and its ids
// of what the test reads.
const GUID serviceProviderIid = {0x6d5140c1, 0x7436, 0x11ce, {0x80, 0x34, 0x00, 0xaa, 0x00, 0x60, 0x09, 0xfa}};
const GUID rawElementIid = {0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};
const GUID invokeProviderIid = {0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};
const GUID accessibleExIid = {0xf8b80ada, 0x2c44, 0x48d0, {0x89, 0xbe, 0x5f, 0xf2, 0x3c, 0x9c, 0xd8, 0x75}};
constexpr PATTERNID invokePattern = 10000;
constexpr PROPERTYID hasKeyboardFocus = 30008;
constexpr PROPERTYID isKeyboardFocusable = 30009;
constexpr PROPERTYID helpText = 30013;

// A property as UI Automation's proxy reads it: a truth, or a text ("-" for
// neither).
std::string propertyOf(IRawElementProviderSimple& element, PROPERTYID property)
{
    VARIANT value;
    VariantInit(&value);
    if (FAILED(element.GetPropertyValue(property, &value)))
        return "(failed)";
    std::string text = "-";
    if (value.vt == VT_BOOL)
        text = value.boolVal ? "true" : "false";
    else if (value.vt == VT_BSTR)
        text = toUtf8(std::wstring(value.bstrVal, SysStringLen(value.bstrVal)));
    VariantClear(&value);
    return text;
}

} // namespace

TEST_CASE("UI Automation's proxy finds the title focused, with how to start, and its Invoke starts the game")
{
    Game game;
    TForm1& form = *game.form;
    driver::pumpEvents();
    // As the proxy reaches it: the MSAA object's IAccessibleEx service, and
    // the title's element beyond MSAA.
    IAccessible* accessible = accessibleOf(form);
    REQUIRE(accessible);
    IServiceProvider* services = nullptr;
    REQUIRE(accessible->QueryInterface(serviceProviderIid, reinterpret_cast<void**>(&services)) == S_OK);
    IAccessibleEx* window = nullptr;
    REQUIRE(services->QueryService(accessibleExIid, accessibleExIid, reinterpret_cast<void**>(&window))
            == S_OK);
    IAccessibleEx* title = nullptr;
    REQUIRE(window->GetObjectForChild(accessibleChildOf(form, *form.Title), &title) == S_OK);
    REQUIRE(title);
    IRawElementProviderSimple* element = nullptr;
    REQUIRE(title->QueryInterface(rawElementIid, reinterpret_cast<void**>(&element)) == S_OK);
    IAccessible* pair = nullptr;
    long pairChild = 0;
    CHECK(title->GetIAccessiblePair(&pair, &pairChild) == S_OK);
    CHECK(pairChild == accessibleChildOf(form, *form.Title));
    if (pair)
        pair->Release();

    CHECK(propertyOf(*element, hasKeyboardFocus) == "true");
    CHECK(propertyOf(*element, isKeyboardFocusable) == "true");
    CHECK(propertyOf(*element, helpText) == form.Title->accessibleDescription());
    IUnknown* pattern = nullptr;
    REQUIRE(element->GetPatternProvider(invokePattern, &pattern) == S_OK);
    REQUIRE(pattern);
    IInvokeProvider* invoke = nullptr;
    REQUIRE(pattern->QueryInterface(invokeProviderIid, reinterpret_cast<void**>(&invoke)) == S_OK);
    CHECK(invoke->Invoke() == S_OK);
    driver::pumpEvents();
    CHECK_FALSE(form.Title->isVisible());
    CHECK(form.sinkou == 1);
    CHECK(driver::focusedControl(form) == form.Com1);

    // Gone, the title has neither the focus nor anything to invoke.
    CHECK(propertyOf(*element, hasKeyboardFocus) == "false");
    CHECK(propertyOf(*element, isKeyboardFocusable) == "false");
    IUnknown* none = nullptr;
    CHECK(element->GetPatternProvider(invokePattern, &none) == S_OK);
    CHECK(none == nullptr);
    CHECK(invoke->Invoke() != S_OK);
    driver::pumpEvents();
    CHECK(form.sinkou == 1);

    for (IUnknown* held : std::initializer_list<IUnknown*>{invoke, pattern, element, title, window, services,
                                                           accessible})
        held->Release();
}
