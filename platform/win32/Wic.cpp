/*
 * Decodes PNG bytes held in memory into 32-bit premultiplied BGRA pixels through WIC. decodePng
 * gets the process-wide factory, wraps the bytes in a WIC stream, opens them with the PNG decoder
 * only, takes frame 0, converts it to 32bppPBGRA and copies the pixels out. Com holders release
 * every interface on each return path, so an early failure just returns that step's HRESULT. The
 * caller's picture is written only after all steps succeed.
 */
#include "Wic.h"

#include <wincodec.h>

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
    // A failed creation leaves made null, so each later call tries again and reports that
    // attempt's status.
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

} // namespace

HRESULT decodePng(const void* bytes, std::size_t size, DecodedPicture& picture)
{
    HRESULT status = S_OK;
    IWICImagingFactory* wic = factory(status);
    if (!wic)
        return status;
    // InitializeFromMemory takes a DWORD size, so larger inputs are refused before the cast.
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
    // Whatever the file's own pixel format, the result is premultiplied BGRA at 32 bits a pixel.
    if (FAILED(status = WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.p, converted.out())))
        return status;
    UINT width = 0, height = 0;
    if (FAILED(status = converted->GetSize(&width, &height)))
        return status;

    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    // Rows are packed with no padding: a 560-wide picture gives 2240 bytes a row, and the buffer
    // holds width times height times 4 bytes.
    const UINT stride = width * 4;
    if (FAILED(status = converted->CopyPixels(nullptr, stride, UINT(pixels.size() * 4),
                                              reinterpret_cast<BYTE*>(pixels.data()))))
        return status;
    bool opaque = true;
    for (const std::uint32_t pixel : pixels) {
        // Read as a little-endian 32-bit value, the BGRA alpha byte is the top byte; one pixel
        // below 0xFF marks the picture as not opaque.
        if ((pixel >> 24) != 0xFF) {
            opaque = false;
            break;
        }
    }
    // The caller's picture changes only here, after every step has succeeded.
    picture.width = int(width);
    picture.height = int(height);
    picture.opaque = opaque;
    picture.pixels = std::move(pixels);
    return S_OK;
}
