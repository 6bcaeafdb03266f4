// One file, the same pixels on every platform: what each platform's decoder
// makes of an index beyond the palette, of 16-bit samples, and of the
// largest pictures the bound allows. The colours are written out here, as
// the PNG reference decoder (libpng) gives them, premultiplied as Qt does.
#include "support/GameFixture.h"
#include "core/Application.h"
#include "png/Png.h"

#include <doctest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The picture file's bytes, loaded as the game loads a picture.
Picture loaded(const PlayFolder& folder, const std::string& file)
{
    png::writeFile(folder.path() / "files" / "a.png", file);
    return loadPicture("files/a.png");
}

} // namespace

TEST_CASE("an index beyond the palette is opaque black at every depth, interlaced or not")
{
    PlayFolder folder;
    // Red at half opacity (tRNS), then opaque green and blue; at 1 bit the
    // palette is red alone, so that index 1 lies beyond it.
    const std::string entries("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 9);
    const std::uint32_t colours[] = {0x80800000u, 0xFF00FF00u, 0xFF0000FFu};
    const std::uint32_t beyond = 0xFF000000u;
    for (const int depth : {1, 2, 4, 8}) {
        for (const bool interlaced : {false, true}) {
            const std::string name = std::to_string(depth) + " bits" + (interlaced ? ", interlaced" : "");
            SUBCASE(name.c_str())
            {
                const std::size_t palette = depth == 1 ? 1 : 3;
                // 9 × 9, so that every pass of the interlacing holds pixels;
                // every index the depth has, and at 8 bits the last one.
                const int side = 9;
                std::vector<std::uint16_t> indices;
                for (int i = 0; i < side * side; ++i)
                    indices.push_back(std::uint16_t(i % (1 << depth)));
                if (depth == 8)
                    indices.back() = 255;
                const Picture picture =
                    loaded(folder, png::samples(side, side, depth, 3, interlaced, indices,
                                                png::chunk("PLTE", entries.substr(0, 3 * palette))
                                                    + png::chunk("tRNS", "\x80")));
                REQUIRE(picture.width == side);
                REQUIRE(picture.height == side);
                REQUIRE(picture.pixels.size() == indices.size());
                for (std::size_t i = 0; i < indices.size(); ++i) {
                    const std::uint32_t expected = indices[i] < palette ? colours[indices[i]] : beyond;
                    CHECK_MESSAGE(picture.pixels[i] == expected, "pixel " << i << ", index " << indices[i]);
                }
            }
        }
    }
}

TEST_CASE("16-bit samples become the nearest 8-bit level on every platform")
{
    PlayFolder folder;
    // 0x01FF is 1.99 levels and 0xFF00 254.0: cutting the low byte off
    // would give 1 and 255. 0x8080 is 128.0 and 0x7F80 127.0.
    struct Row
    {
        const char* name;
        int width;
        int colourType;
        std::vector<std::uint16_t> samples;
        std::vector<std::uint32_t> pixels;
    };
    const Row rows[] = {
        {"grey", 4, 0, {0x01FF, 0xFF00, 0x8000, 0xFFFF}, {0xFF020202u, 0xFFFEFEFEu, 0xFF808080u, 0xFFFFFFFFu}},
        {"RGB", 1, 2, {0x01FF, 0xFF00, 0x7F80}, {0xFF02FE7Fu}},
        {"grey and alpha", 2, 4, {0xFF00, 0x8000, 0x01FF, 0xFFFF}, {0x807F7F7Fu, 0xFF020202u}},
        {"RGBA", 2, 6, {0xFF00, 0x01FF, 0x8080, 0xFFFF, 0xFFFF, 0, 0, 0x8000}, {0xFFFE0280u, 0x80800000u}},
    };
    for (const Row& row : rows) {
        for (const bool interlaced : {false, true}) {
            const std::string name = std::string(row.name) + (interlaced ? ", interlaced" : "");
            SUBCASE(name.c_str())
            {
                const Picture picture =
                    loaded(folder, png::samples(row.width, 1, 16, row.colourType, interlaced, row.samples));
                CHECK(picture.width == row.width);
                CHECK(picture.height == 1);
                CHECK(picture.pixels == row.pixels);
            }
        }
    }
}

TEST_CASE("the largest pictures the bound allows are shown, whatever their form")
{
    PlayFolder folder;
    // 128 MiB of pixels, 4 bytes each, however the file stores them.
    struct Row
    {
        const char* name;
        int width, height, depth, colourType;
        // Every sample is 0: black, opaque where there is no alpha.
        std::uint32_t pixel;
    };
    const Row rows[] = {
        {"5792 x 5792, 8-bit RGB", 5792, 5792, 8, 2, 0xFF000000u},
        {"8192 x 4096, 16-bit grey and alpha", 8192, 4096, 16, 4, 0},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            const Picture picture = loaded(folder, png::zeros(row.width, row.height, row.depth, row.colourType));
            CHECK(picture.width == row.width);
            CHECK(picture.height == row.height);
            REQUIRE(picture.pixels.size() == std::size_t(row.width) * std::size_t(row.height));
            CHECK(picture.pixels.front() == row.pixel);
            CHECK(picture.pixels.back() == row.pixel);
        }
    }
}
