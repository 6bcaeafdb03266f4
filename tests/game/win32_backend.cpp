// The Win32 backend's own: the extended form of a full path, in which a
// picture opens at any length, the title of the box, and the form in which
// the system's PNG decoder gives each kind of picture, which says whose rules
// make its pixels.
#include "core/Application.h"
#include "backends/win32/Win32Platform.h"
#include "backends/win32/Wic.h"
#include "core/pictures/PictureCheck.h"
#include "png/Png.h"
#include "shared/PlayFolder.h"

#include <doctest.h>

#include <windows.h>
#include <wincodec.h>

#include <string>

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
