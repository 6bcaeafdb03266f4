#include "Wic.h"

#include <wincodec.h>

#include <algorithm>
#include <vector>

namespace {

// Releases a COM interface when it goes out of scope.
template <typename T>
struct Com
{
    T* p = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com()
    {
        if (p)
            p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

IWICImagingFactory* factory(HRESULT& status)
{
    // One factory for the process, made on first use on the one thread that
    // loads pictures; COM is set up by the program's start.
    static IWICImagingFactory* made = nullptr;
    static HRESULT madeStatus = E_FAIL;
    if (!made) {
        madeStatus = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(&made));
        if (FAILED(madeStatus))
            made = nullptr;
    }
    status = madeStatus;
    return made;
}

// Rows are converted in strips of about this many bytes of the decoder's form.
constexpr std::size_t stripBytes = 1024 * 1024;

} // namespace

int decoderBitsPerPixel(const PictureHeader& header)
{
    const int depth = header.bitDepth;
    switch (header.colourType) {
    case 0: // grey
        return depth == 16 && header.transparency ? 64 : depth;
    case 2: // RGB
        return (header.transparency ? 4 : 3) * depth;
    case 3: // palette
        return depth;
    case 4: // grey and alpha
    case 6: // RGBA
        return 4 * depth;
    default:
        // PNG has no other colour type, and WIC refuses one; it counts as
        // the widest form there is.
        return 64;
    }
}

std::int64_t decoderMemory(const PictureHeader& header)
{
    const std::int64_t rowBytes = (std::int64_t(header.width) * decoderBitsPerPixel(header) + 7) / 8;
    return rowBytes * header.height;
}

HRESULT decodePng(const void* bytes, std::size_t size, Picture& picture)
{
    HRESULT status = S_OK;
    IWICImagingFactory* wic = factory(status);
    if (!wic)
        return status;
    if (size > 0xFFFFFFFFu)
        return E_INVALIDARG;

    Com<IWICStream> stream;
    if (FAILED(status = wic->CreateStream(stream.out())))
        return status;
    if (FAILED(status = stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), DWORD(size))))
        return status;
    // Only the PNG reader: bytes of another kind named .png are no picture here.
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(status = wic->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out())))
        return status;
    if (FAILED(status = decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand)))
        return status;
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(status = decoder->GetFrame(0, frame.out())))
        return status;

    WICPixelFormatGUID format{};
    if (FAILED(status = frame->GetPixelFormat(&format)))
        return status;
    Com<IWICBitmapSource> converted;
    if (FAILED(status = WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.p, converted.out())))
        return status;
    UINT width = 0, height = 0;
    if (FAILED(status = converted->GetSize(&width, &height)))
        return status;

    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    const UINT stride = width * 4;
    // The converter makes a copy in the decoder's form of what it is asked
    // for: asked a strip at a time, it never holds more than a strip.
    const std::size_t decoderRowBytes = std::max<std::size_t>(1, std::size_t(width) * 8);
    const UINT rowsAtATime = UINT(std::max<std::size_t>(1, stripBytes / decoderRowBytes));
    for (UINT top = 0; top < height; top += rowsAtATime) {
        const UINT rows = std::min(rowsAtATime, height - top);
        const WICRect strip{0, INT(top), INT(width), INT(rows)};
        if (FAILED(status = converted->CopyPixels(&strip, stride, stride * rows,
                                                  reinterpret_cast<BYTE*>(pixels.data() + std::size_t(top) * width))))
            return status;
    }
    bool opaque = true;
    for (const std::uint32_t pixel : pixels) {
        if ((pixel >> 24) != 0xFF) {
            opaque = false;
            break;
        }
    }
    picture.width = int(width);
    picture.height = int(height);
    picture.opaque = opaque;
    picture.pixels = std::move(pixels);
    return S_OK;
}
