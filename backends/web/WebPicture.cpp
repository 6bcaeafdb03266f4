// PNG decoding for the browser: libpng and zlib built into the program, so
// that a damaged file is named in the same words as on the desktop. The
// browser's own decoder would say only that it cannot decode.
#include "backends/web/WebPicture.h"

#include "core/pictures/PictureCheck.h"

#include <emscripten.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// What libpng says, kept here instead of on the console, and what it decoded.
struct Decoding
{
    char complaint[200] = {};
    bool outOfMemory = false;
    bool interlaced = false;
    bool complete = false;
    bool alpha = false;
    Picture picture;
};

void onError(png_structp png, png_const_charp message)
{
    auto* decoding = static_cast<Decoding*>(png_get_error_ptr(png));
    std::snprintf(decoding->complaint, sizeof decoding->complaint, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp)
{
}

png_voidp allocate(png_structp png, png_alloc_size_t size)
{
    void* memory = std::malloc(size);
    if (!memory)
        static_cast<Decoding*>(png_get_mem_ptr(png))->outOfMemory = true;
    return memory;
}

void release(png_structp, png_voidp memory)
{
    std::free(memory);
}

// 32 bits a pixel, 0xAARRGGBB in WebAssembly's little-endian order: B, G, R, A
// in memory.
void onHeader(png_structp png, png_infop info)
{
    auto* decoding = static_cast<Decoding*>(png_get_progressive_ptr(png));
    const int colourType = png_get_color_type(png, info);
    decoding->alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    Picture& picture = decoding->picture;
    picture.width = int(png_get_image_width(png, info));
    picture.height = int(png_get_image_height(png, info));
    picture.opaque = !decoding->alpha;
    try {
        picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    } catch (const std::bad_alloc&) {
        decoding->outOfMemory = true;
    }
    if (decoding->outOfMemory)
        png_error(png, "no memory for the picture");
    if (png_get_rowbytes(png, info) != std::size_t(picture.width) * 4)
        png_error(png, "unexpected row size");
    decoding->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
}

void onRow(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    auto* decoding = static_cast<Decoding*>(png_get_progressive_ptr(png));
    Picture& picture = decoding->picture;
    if (number >= png_uint_32(picture.height))
        return;
    auto* line = reinterpret_cast<png_bytep>(picture.pixels.data() + std::size_t(number) * std::size_t(picture.width));
    png_progressive_combine_row(png, line, row);
    if (number + 1 == png_uint_32(picture.height) && pass == (decoding->interlaced ? 6 : 0))
        decoding->complete = true;
}

void onEnd(png_structp, png_infop)
{
}

struct PngReader
{
    explicit PngReader(Decoding& decoding)
        : png(png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &decoding, onError, onWarning, &decoding, allocate,
                                       release))
        , info(png ? png_create_info_struct(png) : nullptr)
    {
    }
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png;
    png_infop info;
};

// Every C++ object that libpng's callbacks touch lives in the caller's
// Decoding, so the jump back from libpng's error handler skips no destructor.
bool decode(png_structp png, png_infop info, DecoderStream& stream, Decoding& decoding)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_progressive_read_fn(png, &decoding, onHeader, onRow, onEnd);
    png_set_user_limits(png, maxPictureSide, maxPictureSide);
    png_set_chunk_malloc_max(png, maxPictureFileBytes);
    unsigned char piece[4096];
    while (!decoding.complete) {
        const std::size_t got = stream.read(piece, sizeof piece);
        if (got == 0)
            break;
        png_process_data(png, info, piece, got);
    }
    return true;
}

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

// How many bytes the picture's compressed data inflate to when it is whole.
std::uint64_t pictureDataBytes(std::string_view png)
{
    const std::uint64_t width = bigEndian32(png, 16), height = bigEndian32(png, 20);
    const unsigned depth = static_cast<unsigned char>(png[24]);
    const unsigned colour = static_cast<unsigned char>(png[25]);
    const unsigned channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const std::uint64_t bits = std::uint64_t(depth) * channels;
    const auto rows = [&](std::uint64_t w, std::uint64_t h) { return w == 0 ? 0 : h * (1 + (w * bits + 7) / 8); };
    if (png[28] == 0)
        return rows(width, height);
    static constexpr unsigned x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr unsigned dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        if (width > x0[pass] && height > y0[pass])
            total += rows((width - x0[pass] + dx[pass] - 1) / dx[pass], (height - y0[pass] + dy[pass] - 1) / dy[pass]);
    }
    return total;
}

// libpng takes damaged compressed data for a mere warning and then delivers
// no more rows, so zlib is asked here why, for no more than the picture needs.
std::string pictureDataProblem(std::string_view png)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return pictureReason::notEnoughMemory();
    const std::uint64_t needed = pictureDataBytes(png);
    static unsigned char out[65536];
    std::string damage;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = bigEndian32(png, at);
        const std::string_view type = png.substr(at + 4, 4);
        if (type == "IEND")
            break;
        if (type == "IDAT") {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(png.data() + at + 8));
            stream.avail_in = uInt(length);
            int result = Z_OK;
            while (stream.avail_in > 0 && stream.total_out < needed && result == Z_OK) {
                stream.next_out = out;
                stream.avail_out = sizeof out;
                result = inflate(&stream, Z_NO_FLUSH);
            }
            if (result != Z_OK && result != Z_BUF_ERROR) {
                if (result != Z_STREAM_END)
                    damage = stream.msg ? stream.msg : "error " + std::to_string(result);
                break;
            }
            if (stream.total_out >= needed)
                break;
        }
        at += 12 + length;
    }
    inflateEnd(&stream);
    return damage.empty() ? pictureReason::pictureDataEndsEarly() : pictureReason::pictureDataDamaged(damage);
}

void premultiply(Picture& picture)
{
    if (picture.opaque)
        return;
    for (std::uint32_t& pixel : picture.pixels) {
        const std::uint32_t a = pixel >> 24;
        const auto scaled = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        pixel = (a << 24) | (scaled((pixel >> 16) & 0xFF) << 16) | (scaled((pixel >> 8) & 0xFF) << 8)
            | scaled(pixel & 0xFF);
    }
}

// clang-format off
EM_JS(int, page_embedded_length, (const char* name), { return WenderlowPage.embeddedLength(UTF8ToString(name)); });
EM_JS(void, page_embedded_bytes, (const char* name, void* out), { WenderlowPage.embeddedBytes(UTF8ToString(name), out); });
// clang-format on

} // namespace

std::string embeddedPictureBytes(const char* name)
{
    std::string bytes(std::size_t(page_embedded_length(name)), '\0');
    if (!bytes.empty())
        page_embedded_bytes(name, bytes.data());
    return bytes;
}

Picture decodePicture(std::string_view bytes, const std::string& fullAddress)
{
    try {
        const CheckedPicture checked = checkPicture(bytes, fullAddress);
        DecoderStream stream(bytes, checked);
        Decoding decoding;
        const PngReader reader(decoding);
        if (!reader.info)
            throw PictureError(fullAddress, pictureReason::notEnoughMemory());
        const bool decoded = decode(reader.png, reader.info, stream, decoding);
        if (decoding.outOfMemory)
            throw PictureError(fullAddress, pictureReason::notEnoughMemory());
        if (!decoded)
            throw PictureError(fullAddress, pictureReason::cannotDecode(decoding.complaint, false));
        if (!decoding.complete)
            throw PictureError(fullAddress, pictureDataProblem(bytes));
        premultiply(decoding.picture);
        decoding.picture.description = checked.description;
        return std::move(decoding.picture);
    } catch (const std::bad_alloc&) {
        throw PictureError(fullAddress, pictureReason::notEnoughMemory());
    }
}
