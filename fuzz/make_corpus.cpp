// Writes the fuzzer's seed pictures into the folder given (fuzz/corpus): a
// few small valid PNGs of each colour type, and broken ones for each way a
// picture file can go wrong. Every byte is put together here, with the
// tests' own PNG builder, so the seeds come from nowhere else.
//   build-fuzz/make_corpus fuzz/corpus
#include "png/Png.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using png::bigEndian;
using png::chunk;
using png::signature;

std::string ihdr(std::uint32_t width, std::uint32_t height, int depth, int colour, bool interlaced = false)
{
    return png::header(width, height, depth, colour, interlaced);
}

// Every row starts with filter type 0 (none).
std::string idat(const std::vector<std::string>& rows)
{
    std::string raw;
    for (const std::string& row : rows)
        raw += '\0' + row;
    return chunk("IDAT", png::deflated(raw));
}

std::string picture(std::uint32_t width, std::uint32_t height, int depth, int colour,
                    const std::vector<std::string>& rows, const std::vector<std::string>& extra = {})
{
    std::string file = signature() + ihdr(width, height, depth, colour);
    for (const std::string& piece : extra)
        file += piece;
    return file + idat(rows) + chunk("IEND", "");
}

std::string bytes(std::initializer_list<int> values)
{
    std::string made;
    for (const int value : values)
        made += char(value);
    return made;
}

std::string counting(int from, int to)
{
    std::string made;
    for (int value = from; value < to; ++value)
        made += char(value);
    return made;
}

// A 1 × 1 grey baseline JPEG: one Huffman code each for "DC difference 0"
// and "end of block", so the whole scan is two bits.
std::string tinyJpeg()
{
    const auto u16 = [](int value) { return bytes({value >> 8, value & 0xFF}); };
    const std::string dqt = "\xff\xdb" + u16(67) + '\0' + std::string(64, '\x01');
    const std::string sof = "\xff\xc0" + u16(11) + '\x08' + u16(1) + u16(1) + '\x01' + std::string("\x01\x11\x00", 3);
    const std::string counts = '\x01' + std::string(15, '\0');
    const std::string dhtDc = "\xff\xc4" + u16(20) + '\0' + counts + '\0';
    const std::string dhtAc = "\xff\xc4" + u16(20) + '\x10' + counts + '\0';
    const std::string sos = "\xff\xda" + u16(8) + '\x01' + std::string("\x01\x00", 2) + std::string("\x00\x3f\x00", 3);
    const std::string app0 = "\xff\xe0" + u16(16) + std::string("JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14);
    return "\xff\xd8" + app0 + dqt + sof + dhtDc + dhtAc + sos + "\x3f" + "\xff\xd9";
}

// A 3 × 3 Adam7 picture: its passes 1, 4, 6 and 7 hold pixels, each pass
// stored as its own little picture with its own row filters.
std::string interlacedRgb()
{
    static constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::string raw;
    for (const auto& [x0, y0, dx, dy] : passes) {
        for (int y = y0; y < 3; y += dy) {
            std::string row;
            for (int x = x0; x < 3; x += dx)
                row += bytes({x * 80, y * 80, 200});
            if (!row.empty())
                raw += '\0' + row;
        }
    }
    return signature() + ihdr(3, 3, 8, 2, true) + chunk("IDAT", png::deflated(raw)) + chunk("IEND", "");
}

std::vector<std::pair<std::string, std::string>> seeds()
{
    std::vector<std::pair<std::string, std::string>> made;
    const auto seed = [&](const char* name, std::string file) { made.emplace_back(name, std::move(file)); };
    const std::string palette = chunk("PLTE", bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    const std::string described = chunk("tEXt", std::string("Description") + '\0' + "a red and blue square");
    seed("palette_2x2.png", picture(2, 2, 8, 3, {bytes({0, 1}), bytes({2, 3})}, {palette, described}));
    seed("palette_4bit_3x1.png", picture(3, 1, 4, 3, {bytes({0x01, 0x20})}, {palette}));
    seed("palette_with_trns.png", picture(2, 1, 8, 3, {bytes({0, 1})}, {palette, chunk("tRNS", bytes({0, 0x80}))}));
    // Indices 0 to 15 of a palette of four entries: the rest paint opaque black.
    seed("palette_index_beyond_palette_4bit.png",
         picture(16, 1, 4, 3, {bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef})}, {palette}));
    // A palette of two entries and a byte: libpng refuses it.
    seed("palette_not_whole_entries.png",
         picture(2, 1, 8, 3, {bytes({0, 1})}, {chunk("PLTE", bytes({255, 0, 0, 0, 255, 0, 9}))}));
    const std::vector<std::string> rgb = {counting(0, 9), counting(100, 109)};
    seed("rgb_3x2.png", picture(3, 2, 8, 2, rgb));
    seed("rgb_16bit_1x1.png", picture(1, 1, 16, 2, {bytes({0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc})},
                                      {chunk("gAMA", bigEndian(45455))}));
    seed("rgba_2x2.png", picture(2, 2, 8, 6, {bytes({0xff, 0, 0, 0xff, 0, 0xff, 0, 0x80}),
                                              bytes({0, 0, 0xff, 0, 0xff, 0xff, 0xff, 0x40})},
                                 {described}));
    seed("grey_1bit_8x1.png", picture(8, 1, 1, 0, {bytes({0xa5})}));
    seed("grey_alpha_1x2.png", picture(1, 2, 8, 4, {bytes({0x80, 0xff}), bytes({0x20, 0x10})}));
    seed("interlaced_rgb_3x3.png", interlacedRgb());
    seed("widest_allowed_8192x1.png", picture(8192, 1, 1, 0, {std::string(1024, '\0')}));
    const std::string good = picture(3, 2, 8, 2, rgb);
    seed("truncated_in_idat.png", good.substr(0, good.size() - 20));
    seed("signature_only.png", signature());
    std::string broken = good;
    broken[29] = char(broken[29] ^ 0xFF); // the first byte of IHDR's CRC
    seed("bad_ihdr_crc.png", broken);
    seed("huge_header_60000x60000.png",
         signature() + ihdr(60000, 60000, 8, 2) + idat({std::string(3, '\0')}) + chunk("IEND", ""));
    seed("one_too_wide_8193x1.png", picture(8193, 1, 1, 0, {std::string(1025, '\0')}));
    seed("zero_size_header.png", signature() + ihdr(0, 0, 8, 2) + chunk("IEND", ""));
    seed("chunk_length_too_long.png", signature() + ihdr(1, 1, 8, 0) + bigEndian(0x7FFFFFF0) + "IDAT"
                                          + std::string(8, '\0'));
    // Found by the fuzzer: 43 bytes whose text chunk claims 2 GB, which libpng
    // allocates and clears before it finds the file too short.
    seed("text_chunk_claims_2gb.png",
         signature() + ihdr(1, 1, 8, 0) + bigEndian(0x7FFFFFF0) + "tEXt" + std::string(2, '\0'));
    seed("no_idat.png", signature() + ihdr(1, 1, 8, 0) + chunk("IEND", ""));
    // The critical chunk's data damaged, its checksum left as it was; then the
    // checksum made to match, so that only the compressed data are wrong.
    const std::size_t at = good.find("IDAT");
    const std::size_t length = std::size_t(static_cast<unsigned char>(good[at - 4])) << 24
        | std::size_t(static_cast<unsigned char>(good[at - 3])) << 16
        | std::size_t(static_cast<unsigned char>(good[at - 2])) << 8 | static_cast<unsigned char>(good[at - 1]);
    std::string damaged = good;
    damaged[at + 4 + 2] = char(damaged[at + 4 + 2] ^ 0x55);
    seed("bad_idat_crc.png", damaged);
    damaged = damaged.substr(0, at - 4) + chunk("IDAT", damaged.substr(at + 4, length))
        + damaged.substr(at + 8 + length);
    seed("bad_idat_data.png", damaged);
    // Sound compressed data that end after the first of the two rows.
    seed("idat_ends_after_one_row.png", signature() + ihdr(3, 2, 8, 2)
                                            + chunk("IDAT", png::deflated('\0' + counting(0, 9)))
                                            + chunk("IEND", ""));
    // The chunk after the header with a type that is not four letters.
    seed("damaged_chunk_type.png", good.substr(0, 33 + 4) + "\x1a\xa6\x81-" + good.substr(33 + 8));
    // Within the side limit, but 4 bytes a pixel need more than 128 MiB.
    seed("rgb_16bit_5800x5800.png",
         signature() + ihdr(5800, 5800, 16, 2) + idat({std::string(6, '\0')}) + chunk("IEND", ""));
    // Damage that libpng sets aside: the picture itself still loads.
    seed("invalid_srgb_intent.png", picture(3, 2, 8, 2, rgb, {chunk("sRGB", "\x09")}));
    seed("bad_text_crc.png", picture(3, 2, 8, 2, rgb, {png::chunkWithCrc("tEXt", std::string("Comment\0x", 9), 1)}));
    seed("bytes_after_iend.png", good + "trailing bytes");
    // Compressed chunks that inflate to 8 MiB from 8 KB; the game reads none
    // of them, and the picture loads without them.
    const std::string bomb = png::deflated(std::string(8 << 20, '\0'));
    seed("ztxt_bomb_8mib.png", picture(3, 2, 8, 2, rgb, {png::zTXt(bomb)}));
    seed("itxt_bomb_8mib.png", picture(3, 2, 8, 2, rgb, {png::compressedITXt(bomb)}));
    seed("iccp_bomb_8mib.png", picture(3, 2, 8, 2, rgb, {png::iCCP(bomb)}));
    seed("jpeg_bytes.png", tinyJpeg());
    seed("text.png", "This file is text, not a picture.\n");
    seed("empty.png", "");
    return made;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& [name, file] : seeds())
        png::writeFile(folder / name, file);
    return 0;
}
