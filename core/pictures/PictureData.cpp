/*
 * Works out how many bytes a PNG's compressed picture data inflate to, then inflates the IDAT
 * chunks of a checked stream with zlib only that far. It tells whole data from damaged data or
 * data that end early. pictureDataBytes gives the target at which inflatePictureData stops, and
 * Inflater ends the zlib stream on every return.
 */
#include "core/pictures/PictureData.h"

#include <zlib.h>

namespace {

// Reads four bytes at at as a big-endian number, the way PNG stores chunk lengths; the caller
// keeps at + 4 within bytes.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

// zlib's stream, ended however the inflating ends.
struct Inflater
{
    z_stream stream{};
    // When inflateInit fails, ready stays false and the destructor skips inflateEnd.
    bool ready = inflateInit(&stream) == Z_OK;
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

} // namespace

std::uint64_t pictureDataBytes(const PictureHeader& header)
{
    const std::uint64_t width = header.width, height = header.height;
    const unsigned colour = unsigned(header.colourType);
    const unsigned channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const std::uint64_t bits = std::uint64_t(unsigned(header.bitDepth)) * channels;
    // A row is one filter byte plus its pixel bits rounded up to whole bytes. For example, 10
    // pixels of 8-bit RGBA give 32 bits each, so a row is 1 + 40 = 41 bytes; a pass with no
    // columns adds nothing.
    const auto rows = [&](std::uint64_t w, std::uint64_t h) { return w == 0 ? 0 : h * (1 + (w * bits + 7) / 8); };
    if (!header.interlaced)
        return rows(width, height);
    // The Adam7 passes: the first column and row of each pass, and the step between its pixels.
    static constexpr unsigned x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr unsigned dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        // A pass that starts beyond the picture's edge has no pixels: a picture 1 pixel wide skips
        // the passes starting at column 4, 2 or 1.
        if (width > x0[pass] && height > y0[pass])
            total += rows((width - x0[pass] + dx[pass] - 1) / dx[pass], (height - y0[pass] + dy[pass] - 1) / dy[pass]);
    }
    return total;
}

// Only as much is inflated as the picture needs, into a small buffer that is
// overwritten: damaged data cannot make this take more memory or time than
// decoding the picture would.
PictureDataCheck inflatePictureData(std::string_view png, const PictureHeader& header)
{
    Inflater inflater;
    if (!inflater.ready)
        return {PictureDataCheck::State::NoMemory, {}};
    z_stream& stream = inflater.stream;
    const std::uint64_t needed = pictureDataBytes(header);
    unsigned char out[65536];
    // Chunks start after the 8-byte signature; each is length, type, data and CRC, 12 bytes
    // besides its data.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = bigEndian32(png, at);
        const std::string_view type = png.substr(at + 4, 4);
        if (type == "IEND")
            break;
        if (type == "IDAT") {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(png.data() + at + 8));
            stream.avail_in = uInt(length);
            int result = Z_OK;
            // Stops as soon as the needed bytes are out, so extra data are never inflated.
            while (stream.avail_in > 0 && stream.total_out < needed && result == Z_OK) {
                stream.next_out = out;
                stream.avail_out = sizeof out;
                result = inflate(&stream, Z_NO_FLUSH);
            }
            if (result == Z_MEM_ERROR)
                return {PictureDataCheck::State::NoMemory, {}};
            // Z_BUF_ERROR only means zlib could make no progress, so it is not damage; any other
            // error is.
            if (result != Z_OK && result != Z_BUF_ERROR && result != Z_STREAM_END)
                return {PictureDataCheck::State::Damaged,
                        stream.msg ? std::string(stream.msg) : "error " + std::to_string(result)};
            if (stream.total_out >= needed)
                return {PictureDataCheck::State::Whole, {}};
            if (result == Z_STREAM_END)
                break;
        }
        at += 12 + length;
    }
    return {PictureDataCheck::State::EndsEarly, {}};
}
