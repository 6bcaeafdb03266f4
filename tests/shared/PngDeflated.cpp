// The builder's pictures and streams that zlib compresses.
#include "shared/PngChunks.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace png {

namespace {

// These are the start column and start row of each of the seven Adam7 passes, matched by index
// with the spacings on the next line.
const int adam7X0[] = {0, 4, 0, 2, 0, 1, 0}, adam7Y0[] = {0, 0, 4, 0, 2, 0, 1};
const int adam7Dx[] = {8, 8, 4, 4, 2, 2, 1}, adam7Dy[] = {8, 8, 8, 4, 4, 2, 2};

} // namespace

// compressBound gives the largest size the output can reach, so a single compress2 call at level 9
// is enough. The string is then cut to the size actually written.
std::string deflated(const std::string& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9)
        != Z_OK)
        throw std::runtime_error("zlib could not compress");
    out.resize(size);
    return out;
}

// Feeds the same mebibyte of zeros over and over, so memory use stays the same however many bytes
// are asked for. The last part is passed with Z_FINISH, and the inner loop drains output until a
// call leaves room in the buffer. A count of zero goes straight to Z_FINISH.
std::string deflatedZeros(std::int64_t bytes)
{
    z_stream stream{};
    deflateInit(&stream, 9);
    const std::vector<Bytef> zeros(1 << 20, 0);
    std::string out;
    std::vector<Bytef> buffer(1 << 16);
    for (std::int64_t left = bytes;;) {
        const std::int64_t part = std::min<std::int64_t>(left, std::int64_t(zeros.size()));
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = uInt(part);
        left -= part;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            result = deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH && result == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
    return out;
}

std::string alphaRamp(int width)
{
    std::string row(1, '\0');
    for (int x = 0; x < width; ++x)
        row += {char(x), char(255 - x), char(x * 7), char(x)};
    return signature() + header(std::uint32_t(width), 1, 8, 6, false) + chunk("IDAT", deflated(row))
        + chunk("IEND", "");
}

std::string interlacedRgb(int width, int height)
{
    std::string raw;
    for (int pass = 0; pass < 7; ++pass) {
        // A pass that starts wholly to the right of the picture is skipped. A pass that starts
        // below the picture adds nothing, because its row loop never runs.
        if (width <= adam7X0[pass])
            continue;
        for (int y = adam7Y0[pass]; y < height; y += adam7Dy[pass]) {
            raw += '\0';
            for (int x = adam7X0[pass]; x < width; x += adam7Dx[pass])
                raw += {char(20 * x), char(20 * y), char(10 * (x + y))};
        }
    }
    return signature() + header(std::uint32_t(width), std::uint32_t(height), 8, 2, true)
        + chunk("IDAT", deflated(raw)) + chunk("IEND", "");
}

std::string grey(int width, int height, bool interlaced)
{
    // Every row is a filter byte of 0 and black pixels: zeros throughout.
    std::int64_t raw = 0;
    if (!interlaced) {
        raw = std::int64_t(height) * (1 + width);
    } else {
        for (int pass = 0; pass < 7; ++pass) {
            // Each pass gives ceil((height − y0)/dy) rows, each a filter byte plus ceil((width −
            // x0)/dx) pixels. For a 3 × 2 picture, passes 1, 4 and 6 give 2 bytes each and pass 7
            // gives 4, for 10 in all, against 8 when not interlaced.
            if (width > adam7X0[pass] && height > adam7Y0[pass])
                raw += std::int64_t((height - adam7Y0[pass] + adam7Dy[pass] - 1) / adam7Dy[pass])
                    * (1 + (width - adam7X0[pass] + adam7Dx[pass] - 1) / adam7Dx[pass]);
        }
    }
    return signature() + header(std::uint32_t(width), std::uint32_t(height), 8, 0, interlaced)
        + chunk("IDAT", deflatedZeros(raw)) + chunk("IEND", "");
}

} // namespace png
