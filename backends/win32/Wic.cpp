/*
 * Decodes PNG bytes already in memory with WIC into premultiplied 0xAARRGGBB pixels. decodePng
 * puts a stream over the bytes, opens it with the PNG decoder and takes frame 0. wicReadOf then
 * picks one of three reads: palette indices looked up in the checked palette, 16-bit samples cut
 * to eight bits here, or WIC's conversion to 32-bit BGRA. Each read fills the picture's own vector
 * a strip of rows at a time. The picture is changed only when every step succeeded.
 */
#include "Wic.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// A failed creation leaves made null, so the next call tries again, and status always reports the
// latest attempt.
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

// Rows are read in strips of about this many bytes of the form read.
constexpr std::size_t stripBytes = 1024 * 1024;

// A pixel format read by hand: the way to read it, its bits a pixel and its count of 16-bit
// channels.
struct FormOf
{
    const GUID* format;
    WicRead read;
    // Bits a pixel, and channels of 16 bits for SixteenBit.
    int bits;
    int channels;
};

// Any format not listed here goes through WIC's conversion to 32-bit BGRA.
const FormOf forms[] = {
    {&GUID_WICPixelFormat1bppIndexed, WicRead::Indices, 1, 1},
    {&GUID_WICPixelFormat2bppIndexed, WicRead::Indices, 2, 1},
    {&GUID_WICPixelFormat4bppIndexed, WicRead::Indices, 4, 1},
    {&GUID_WICPixelFormat8bppIndexed, WicRead::Indices, 8, 1},
    {&GUID_WICPixelFormat16bppGray, WicRead::SixteenBit, 16, 1},
    {&GUID_WICPixelFormat48bppRGB, WicRead::SixteenBit, 48, 3},
    {&GUID_WICPixelFormat64bppRGBA, WicRead::SixteenBit, 64, 4},
};

const FormOf* formOf(const WICPixelFormatGUID& format)
{
    for (const FormOf& form : forms) {
        if (IsEqualGUID(format, *form.format))
            return &form;
    }
    return nullptr;
}

// Reads the source a strip of rows at a time into a buffer of the strip's
// own and hands each row to the row function, with the row's number.
template <typename Row>
HRESULT readStrips(IWICBitmapSource* source, UINT width, UINT height, int bits, Row row)
{
    // Rows are padded to whole 32-bit words: 10 pixels of 4 bits make 40 bits, rounded up to 64, a
    // stride of 8 bytes.
    const UINT stride = UINT((std::size_t(width) * std::size_t(bits) + 31) / 32 * 4);
    // A stride of 8 gives 131072 rows a strip, and a stride over a megabyte still gives one row;
    // the inner max keeps a zero width from dividing by zero.
    const UINT rowsAtATime = UINT(std::max<std::size_t>(1, stripBytes / std::max<UINT>(stride, 1)));
    std::vector<BYTE> strip(std::size_t(stride) * std::min(rowsAtATime, height));
    for (UINT top = 0; top < height; top += rowsAtATime) {
        const UINT rows = std::min(rowsAtATime, height - top);
        const WICRect rectangle{0, INT(top), INT(width), INT(rows)};
        const HRESULT status = source->CopyPixels(&rectangle, stride, stride * rows, strip.data());
        if (FAILED(status))
            return status;
        for (UINT y = 0; y < rows; ++y)
            row(top + y, strip.data() + std::size_t(y) * stride);
    }
    return S_OK;
}

} // namespace

WicRead wicReadOf(const WICPixelFormatGUID& format, const PictureHeader& header)
{
    const FormOf* form = formOf(format);
    // An indexed format counts as Indices only when the header gives PNG colour type 3, a palette;
    // with any other colour type, or a format not in forms, the pixels are converted.
    if (!form || (form->read == WicRead::Indices && header.colourType != 3))
        return WicRead::Converted;
    return form->read;
}

HRESULT decodePng(const void* bytes, std::size_t size, const CheckedPicture& checked, Picture& picture)
{
    HRESULT status = S_OK;
    IWICImagingFactory* wic = factory(status);
    if (!wic)
        return status;
    // InitializeFromMemory takes a DWORD length, so larger inputs are refused here.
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
    UINT width = 0, height = 0;
    if (FAILED(status = frame->GetSize(&width, &height)))
        return status;

    // The picture's own memory, which every strip is written into.
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    const FormOf* form = formOf(format);
    const WicRead read = wicReadOf(format, checked.header);
    // A palette of 256 entries covers every index of up to 8 bits, so the lookup cannot run past
    // it; with a shorter palette the picture goes through the conversion instead.
    if (read == WicRead::Indices && checked.palette.size() == 256) {
        const int bits = form->bits;
        const unsigned mask = (1u << bits) - 1;
        status = readStrips(frame.p, width, height, bits, [&](UINT y, const BYTE* row) {
            std::uint32_t* out = pixels.data() + std::size_t(y) * width;
            for (UINT x = 0; x < width; ++x) {
                const std::size_t bit = std::size_t(x) * std::size_t(bits);
                // Pixels are packed from each byte's high bits: with 2 bits, x = 5 starts at bit
                // 10, byte 1, and is shifted right by 8 - 2 - 2 = 4.
                const unsigned index = (row[bit / 8] >> (8 - bits - int(bit % 8))) & mask;
                out[x] = checked.palette[index];
            }
        });
    } else if (read == WicRead::SixteenBit) {
        const int channels = form->channels;
        status = readStrips(frame.p, width, height, form->bits, [&](UINT y, const BYTE* row) {
            std::uint32_t* out = pixels.data() + std::size_t(y) * width;
            // WIC's samples are little-endian.
            const auto sample = [&](UINT x, int c) {
                // Samples are two bytes each with channels side by side: at 64 bits, x = 2 and c =
                // 3 start at byte (2 * 4 + 3) * 2 = 22.
                const BYTE* at = row + (std::size_t(x) * std::size_t(channels) + std::size_t(c)) * 2;
                return eightBitSample(std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8);
            };
            for (UINT x = 0; x < width; ++x) {
                std::uint32_t pixel = 0;
                if (channels == 1) {
                    const std::uint32_t grey = sample(x, 0);
                    pixel = 0xFF000000u | grey << 16 | grey << 8 | grey;
                } else {
                    // 48-bit RGB has no alpha, so it is taken as opaque.
                    const std::uint32_t alpha = channels == 4 ? sample(x, 3) : 0xFF;
                    pixel = premultipliedPixel(alpha << 24 | sample(x, 0) << 16 | sample(x, 1) << 8 | sample(x, 2));
                }
                out[x] = pixel;
            }
        });
    } else {
        // Asked a strip at a time, the converter never holds more than a strip.
        Com<IWICBitmapSource> converted;
        if (FAILED(status = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, converted.out())))
            return status;
        // 32 bits a pixel need no padding, so rows land straight in pixels; B, G, R, A bytes read
        // as a little-endian word are 0xAARRGGBB.
        const UINT stride = width * 4;
        const UINT rowsAtATime = UINT(std::max<std::size_t>(1, stripBytes / std::max<UINT>(stride, 1)));
        for (UINT top = 0; top < height && SUCCEEDED(status); top += rowsAtATime) {
            const UINT rows = std::min(rowsAtATime, height - top);
            const WICRect strip{0, INT(top), INT(width), INT(rows)};
            std::uint32_t* const first = pixels.data() + std::size_t(top) * width;
            status = converted->CopyPixels(&strip, stride, stride * rows, reinterpret_cast<BYTE*>(first));
            for (std::uint32_t* pixel = first; SUCCEEDED(status) && pixel != first + std::size_t(rows) * width; ++pixel)
                *pixel = premultipliedPixel(*pixel);
        }
    }
    if (FAILED(status))
        return status;
    picture.width = int(width);
    picture.height = int(height);
    // Opaque only when every pixel's alpha is 0xFF.
    picture.opaque =
        std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t pixel) { return (pixel >> 24) == 0xFF; });
    picture.pixels = std::move(pixels);
    return S_OK;
}
