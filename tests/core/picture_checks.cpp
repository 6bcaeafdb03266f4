// What the game checks in a picture file's bytes before any decoder sees
// them, and every sentence that says why a file was refused: the same on
// every platform.
#include "shared/CaseTables.h"
#include "png/Png.h"

#include "core/pictures/PictureCheck.h"

#include <doctest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using png::bigEndian;
using png::chunk;
using png::header;
using png::signature;

// What checkPicture refuses the bytes for: the error's message, its path
// as shown and its reason; all "" when it passes them.
struct Refusal
{
    std::string message;
    std::string shownPath;
    std::string reason;
};

// Runs the checks and catches only PictureError, so any other exception still fails the test. A
// Refusal of empty strings means the checks passed the bytes.
Refusal refusalOf(const std::string& bytes, const std::string& path)
{
    try {
        // The CheckedPicture is dropped here. The tests that need it call checkPicture themselves.
        checkPicture(bytes, path);
    } catch (const PictureError& error) {
        return {error.what(), error.shownPath(), error.reason()};
    }
    return {};
}

// The bytes a decoder is handed: the file's, its decoder ranges kept.
std::string decoderBytes(std::string bytes, const CheckedPicture& picture)
{
    // keepDecoderRanges edits this copy in place. It keeps the bytes of each (offset, length)
    // range in order and drops the rest, so the result can be compared with a file built without
    // the left-out chunks.
    keepDecoderRanges(bytes, picture);
    return bytes;
}

// The closing chunk, with no data. Its size is what the range arithmetic below subtracts to find
// where chunks were put in before it.
const std::string end = chunk("IEND", "");
// Picture data the checks pass on: they never inflate them.
const std::string someData = chunk("IDAT", png::storedZlib(""));

// A 2 × 2 picture of 8-bit palette indices, with the chunks given in its
// palette's place.
std::string palettePicture(const std::string& paletteChunks)
{
    // Its indices are only 0 and 1, so two palette entries are enough to make it sound.
    return png::samples(2, 2, 8, 3, false, {0, 1, 1, 0}, paletteChunks);
}

// Six bytes make two whole three-byte entries. That is enough for indices 0 and 1, and so for any
// 1-bit picture.
const std::string twoEntries = chunk("PLTE", std::string("\xFF\x00\x00\x00\x00\xFF", 6));

} // namespace

TEST_CASE("a sound picture passes, and its decoder gets the signature and the chunks the game uses")
{
    SUBCASE("the critical chunks alone, all of them")
    {
        // A 3 × 2 picture of 8-bit colour type 2, not interlaced, as the checks below confirm
        // field by field.
        const std::string file = png::picture(3, 2, 8, 2, false);
        const CheckedPicture picture = checkPicture(file, "a.png");
        CHECK(picture.width == 3);
        CHECK(picture.height == 2);
        CHECK(picture.header.width == 3);
        CHECK(picture.header.height == 2);
        CHECK(picture.header.bitDepth == 8);
        CHECK(picture.header.colourType == 2);
        CHECK_FALSE(picture.header.interlaced);
        CHECK_FALSE(picture.header.transparency);
        CHECK(picture.description.empty());
        // With nothing left out, the decoder's ranges are a single pair: offset 0 and the file's
        // whole length.
        CHECK(picture.decoderRanges == std::vector<std::pair<std::size_t, std::size_t>>{{0, file.size()}});
        CHECK(decoderBytes(file, picture) == file);
    }
    SUBCASE("ancillary chunks are left out, tRNS is kept, and the description is taken")
    {
        // The sound picture the two extra chunks are put into. It is what the decoder must get
        // back once they are left out.
        const std::string sound = png::picture(2, 2, 8, 3, true);
        const std::string file = png::withChunkAtTheEnd(
            png::withChunkAtTheEnd(sound, png::descriptionChunk("目をかがやかせるポコ")),
            png::zTXt(png::storedZlib(std::string(64, '\0')), "Comment"));
        const CheckedPicture picture = checkPicture(file, "a.png");
        CHECK(picture.header.colourType == 3);
        // The file's tRNS sets transparency, and that chunk stays among the bytes kept for the
        // decoder.
        CHECK(picture.header.transparency);
        CHECK(picture.description == "目をかがやかせるポコ");
        // Everything but the two chunks put in before IEND.
        const std::size_t kept = sound.size() - end.size();
        // Two ranges: the sound picture up to where its IEND began, then the IEND at the file's
        // end. The description and zTXt chunks between them are skipped.
        REQUIRE(picture.decoderRanges.size() == 2);
        CHECK(picture.decoderRanges[0] == std::pair<std::size_t, std::size_t>{0, kept});
        CHECK(picture.decoderRanges[1] == std::pair<std::size_t, std::size_t>{file.size() - end.size(), end.size()});
        // Joined, the two ranges give back the sound picture byte for byte.
        CHECK(decoderBytes(file, picture) == sound);
    }
    SUBCASE("an interlaced picture says so")
    {
        const std::string file = signature() + header(4, 4, 8, 0, true) + chunk("IDAT", png::storedZlib(""))
            + end;
        CHECK(checkPicture(file, "a.png").header.interlaced);
    }
    SUBCASE("nothing after IEND is read")
    {
        const std::string sound = png::picture(1, 1, 8, 0, false);
        // The check stops at IEND, so the trailing text is neither refused nor handed on.
        const CheckedPicture picture = checkPicture(sound + "trailing bytes, not a chunk", "a.png");
        CHECK(decoderBytes(sound + "trailing bytes, not a chunk", picture) == sound);
    }
    SUBCASE("the largest pictures allowed, whatever the file's form")
    {
        // A side of exactly 8192 passes. The side bound is inclusive, as the 8193 rows of the
        // refusal table show.
        CHECK(refusalOf(signature() + header(8192, 1) + someData + end, "a.png").message.empty());
        // 5792 × 5792 pixels at 4 bytes fill the 128 MiB, and 8192 × 4096
        // fill them to the byte.
        CHECK(refusalOf(signature() + header(5792, 5792) + someData + end, "a.png").message.empty());
        // 4400 × 4400 × 4 is 77,440,000 bytes, well under the 134,217,728 bytes of 128 MiB.
        CHECK(refusalOf(signature() + header(4400, 4400) + someData + end, "a.png").message.empty());
        // The decoding figure is four bytes a pixel, whatever the depth or colour type. 8192 ×
        // 4096 × 4 is 134,217,728, exactly 128 MiB, so 16-bit pictures of that size pass,
        // interlaced or not.
        for (const int colourType : {0, 2, 4, 6}) {
            CHECK(refusalOf(signature() + header(8192, 4096, 16, colourType, false) + someData + end, "a.png")
                      .message.empty());
            CHECK(refusalOf(signature() + header(8192, 4096, 16, colourType, true) + someData + end, "a.png")
                      .message.empty());
        }
        // A palette picture of the same size, with a palette of only two entries, passes too.
        CHECK(refusalOf(signature() + header(8192, 4096, 8, 3, false) + twoEntries + someData + end, "a.png")
                  .message.empty());
    }
    SUBCASE("what libpng passes over in a palette is passed over")
    {
        // Entries beyond what the depth can index, a palette of no whole
        // entries beside RGB, one in a grey picture, one after the data.
        CHECK(refusalOf(png::samples(2, 1, 1, 3, false, {0, 1}, chunk("PLTE", std::string(15, '\x40'))), "a.png")
                  .message.empty());
        CHECK(refusalOf(png::samples(1, 1, 8, 2, false, {1, 2, 3}, chunk("PLTE", std::string(4, '\x40'))), "a.png")
                  .message.empty());
        CHECK(refusalOf(png::samples(1, 1, 8, 0, false, {1}, chunk("PLTE", std::string(4, '\x40'))), "a.png")
                  .message.empty());
        CHECK(refusalOf(png::withChunkAtTheEnd(png::samples(1, 1, 8, 2, false, {1, 2, 3}), twoEntries), "a.png")
                  .message.empty());
    }
}

TEST_CASE("every reason the checks refuse a picture file for")
{
    // Each row gives a subcase name, the file's bytes, and the reason expected after the path.
    struct Row
    {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The lowest bit of the last byte is flipped. That byte belongs to the checksum, so the length
    // and type stay readable and only the CRC check fails.
    std::string wrongHeaderCrc = header(3, 2);
    wrongHeaderCrc.back() ^= 0x01;
    // Fourteen zero bytes of stored data behind a spoiled checksum: the reason names the checksum,
    // whatever these data hold.
    std::string wrongDataCrc = chunk("IDAT", png::storedZlib(std::string(14, '\0')));
    wrongDataCrc.back() ^= 0x01;
    // The chunk of no letters starts at byte 33: 8 bytes of signature, then 25 of IHDR (4 length,
    // 4 type, 13 data, 4 CRC). The side 0x80000000 is named as 2147483647, the largest int. The
    // figure is width × height × 4 over 1,048,576. So 5793 × 5793 × 4 = 134,235,396 bytes,
    // 128.0168 MiB, shown as 128.02. Likewise 8192 × 4097 × 4 = 134,250,496 gives 128.03, and 8000
    // × 8000 × 4 gives 244.1.
    const Row rows[] = {
        {"empty", "", "It is not a PNG picture: the file does not begin with the PNG signature."},
        {"text", "not a picture\n", "It is not a PNG picture: the file does not begin with the PNG signature."},
        {"a signature cut short", signature().substr(0, 7),
         "It is not a PNG picture: the file does not begin with the PNG signature."},
        {"signature alone", signature(), "The file is damaged: it ends before its header chunk (IHDR) is complete."},
        {"header cut short", signature() + header(3, 2).substr(0, 20),
         "The file is damaged: its IHDR chunk runs past the end of the file."},
        {"header with a wrong checksum", signature() + wrongHeaderCrc + end,
         "The file is damaged: its IHDR chunk does not match its checksum (CRC)."},
        {"picture data with a wrong checksum", signature() + header(3, 2) + wrongDataCrc + end,
         "The file is damaged: its IDAT chunk does not match its checksum (CRC)."},
        {"chunk longer than the file", signature() + header(3, 2) + bigEndian(1000) + "IDAT" + std::string(10, '\0'),
         "The file is damaged: its IDAT chunk runs past the end of the file."},
        {"chunk claiming 2 GB", signature() + header(3, 2) + bigEndian(0x7FFFFFF0u) + "tEXt" + std::string(10, '\0'),
         "The file is damaged: its tEXt chunk runs past the end of the file."},
        {"chunk type of no letters", signature() + header(3, 2) + chunk("ID1T", "x") + end,
         "The file is damaged: the chunk at byte 33 has the type 49 44 31 54 (hexadecimal), which is not four letters."},
        {"no header first", signature() + end, "The file is damaged: it does not begin with its header chunk (IHDR)."},
        {"header of the wrong length", signature() + chunk("IHDR", std::string(12, '\0')) + end,
         "The file is damaged: it does not begin with its header chunk (IHDR)."},
        {"one pixel too wide", signature() + header(8193, 1) + end,
         "The picture is 8193 × 1 pixels, larger than 8192 × 8192."},
        {"one pixel too high", signature() + header(1, 8193) + end,
         "The picture is 1 × 8193 pixels, larger than 8192 × 8192."},
        {"60000 x 60000 header", signature() + header(60000, 60000) + end,
         "The picture is 60000 × 60000 pixels, larger than 8192 × 8192."},
        {"a side beyond what an int holds", signature() + header(0x80000000u, 1) + end,
         "The picture is 2147483647 × 1 pixels, larger than 8192 × 8192."},
        {"too much to decode", signature() + header(8000, 8000) + end,
         "The picture is 8000 × 8000 pixels and needs 244.1 MiB to decode, more than the 128 MiB allowed."},
        // A figure just past the bound is given to as many places as show it
        // past the bound.
        {"a row more than 128 MiB holds", signature() + header(5793, 5793) + end,
         "The picture is 5793 × 5793 pixels and needs 128.02 MiB to decode, more than the 128 MiB allowed."},
        {"a row past 8192 x 4096", signature() + header(8192, 4097) + end,
         "The picture is 8192 × 4097 pixels and needs 128.03 MiB to decode, more than the 128 MiB allowed."},
        {"a row past 8192 x 4096 at 16 bits", signature() + header(8192, 4097, 16, 6, true) + someData + end,
         "The picture is 8192 × 4097 pixels and needs 128.03 MiB to decode, more than the 128 MiB allowed."},
        {"a column past 4096 x 8192", signature() + header(4097, 8192, 1, 3, false) + twoEntries + someData + end,
         "The picture is 4097 × 8192 pixels and needs 128.03 MiB to decode, more than the 128 MiB allowed."},
        // The bound comes before what the chunks after the header say.
        {"too much to decode, and no palette", signature() + header(8192, 4097, 8, 3, false) + someData + end,
         "The picture is 8192 × 4097 pixels and needs 128.03 MiB to decode, more than the 128 MiB allowed."},
        // A palette libpng refuses, and the end before the data.
        {"palette not of whole entries", palettePicture(chunk("PLTE", std::string(7, '\x40'))),
         "The file is damaged: its PLTE chunk cannot be decoded (invalid)."},
        {"palette of 257 entries", palettePicture(chunk("PLTE", std::string(3 * 257, '\x40'))),
         "The file is damaged: its PLTE chunk cannot be decoded (invalid)."},
        {"palette of no entries", palettePicture(chunk("PLTE", "")),
         "The file is damaged: its PLTE chunk cannot be decoded (empty)."},
        {"palette of no entries beside RGB", png::samples(1, 1, 8, 2, false, {1, 2, 3}, chunk("PLTE", "")),
         "The file is damaged: its PLTE chunk cannot be decoded (empty)."},
        {"two palettes", palettePicture(twoEntries + twoEntries),
         "The file is damaged: its PLTE chunk cannot be decoded (duplicate)."},
        {"two palettes in a grey picture", png::samples(1, 1, 8, 0, false, {1}, twoEntries + twoEntries),
         "The file is damaged: its PLTE chunk cannot be decoded (duplicate)."},
        {"no palette", palettePicture(""), "The file is damaged: it has no palette (PLTE chunk) before its picture data."},
        {"the palette after the data", png::withChunkAtTheEnd(palettePicture(""), twoEntries),
         "The file is damaged: it has no palette (PLTE chunk) before its picture data."},
        {"no picture data", signature() + header(3, 2) + end,
         "The file is damaged: its IEND chunk cannot be decoded (out of place)."},
    };
    // Each row runs as its own subcase under the same path, so one failing row does not hide the
    // others.
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            const Refusal refusal = refusalOf(row.bytes, "files/poko1.png");
            CHECK(refusal.reason == row.reason);
            CHECK(refusal.shownPath == "files/poko1.png");
            // For each row the message is the fixed opening with the quoted path, then the reason
            // unchanged.
            CHECK(refusal.message == std::string("Cannot open file \"files/poko1.png\". ") + row.reason);
        }
    }
    SUBCASE("the path is named as it is shown")
    {
        // U+202E, the right-to-left override, would turn the path's look around on screen. The
        // shown path and the message write it out as <U+202E> instead.
        const Refusal refusal = refusalOf("", "/tmp/rtl-\u202Egnp.1okop/files/poko1.png");
        CHECK(refusal.shownPath == "/tmp/rtl-<U+202E>gnp.1okop/files/poko1.png");
        CHECK(refusal.message
              == "Cannot open file \"/tmp/rtl-<U+202E>gnp.1okop/files/poko1.png\". It is not a PNG picture: the file "
                 "does not begin with the PNG signature.");
    }
}

TEST_CASE("a palette picture's colours are its entries, its tRNS, and opaque black beyond")
{
    // Red, green at a quarter and blue, in the Picture form: premultiplied
    // 0xAARRGGBB.
    const std::string entries = chunk("PLTE", std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 9));
    // Each row gives the file and the first four palette entries expected. Every entry from 4 to
    // 255 must be opaque black.
    struct Row
    {
        const char* name;
        std::string file;
        std::vector<std::uint32_t> first;
    };
    // A 1 × 1 palette picture of the given depth, whose one pixel is index 0, with the chunks
    // given in its palette's place.
    const auto indexed = [](int depth, const std::string& chunks) {
        return png::samples(1, 1, depth, 3, false, {0}, chunks);
    };
    // In tRNS of two, entry 1 has alpha 0x40. Premultiplied, its green becomes 0xFF × 0x40 / 0xFF
    // = 0x40, giving 0x40004000. Entry 0 has alpha 0xFF and stays opaque, and entry 2, past the
    // tRNS values, is opaque too.
    const Row rows[] = {
        {"no tRNS", indexed(8, entries), {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u}},
        {"tRNS of two", indexed(8, entries + chunk("tRNS", std::string("\xFF\x40", 2))),
         {0xFFFF0000u, 0x40004000u, 0xFF0000FFu, 0xFF000000u}},
        // libpng passes over a tRNS of more values than there are entries,
        // one before the palette, a second one, and one whose checksum does
        // not match.
        {"tRNS longer than the palette", indexed(8, entries + chunk("tRNS", std::string(4, '\x40'))),
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u}},
        {"tRNS before the palette", indexed(8, chunk("tRNS", "\x40") + entries),
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u}},
        {"a second tRNS", indexed(8, entries + chunk("tRNS", "\xFF") + chunk("tRNS", "\x40")),
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u}},
        {"tRNS with a wrong checksum", indexed(8, entries + png::chunkWithCrc("tRNS", "\x40", 0)),
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u}},
        // Entries beyond what 1 bit indexes are never used.
        {"more entries than the depth indexes", indexed(1, entries), {0xFFFF0000u, 0xFF00FF00u, 0xFF000000u, 0xFF000000u}},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            const CheckedPicture picture = checkPicture(row.file, "a.png");
            // Each row's palette has 256 entries, whatever the PLTE length, so every index a pixel
            // can hold has a colour.
            REQUIRE(picture.palette.size() == 256);
            CHECK(std::vector<std::uint32_t>(picture.palette.begin(), picture.palette.begin() + 4) == row.first);
            for (std::size_t index = 4; index < 256; ++index)
                CHECK(picture.palette[index] == 0xFF000000u);
        }
    }
    // A picture of colour type 2 holds no palette indices and gets no palette at all.
    CHECK(checkPicture(png::picture(1, 1, 8, 2, false), "a.png").palette.empty());
}

TEST_CASE("every reason a platform gives for a picture file, worded once")
{
    using namespace pictureReason;
    struct Row
    {
        const char* name;
        std::string reason;
        const char* sentence;
    };
    // systemError adds the stop the system's words lack and, when the working folder is gone, a
    // second sentence. The size rows name the file's own byte count against the 33,554,432-byte
    // bound.
    const Row rows[] = {
        {"unknown extension", unknownExtension(), "Unknown picture file extension."},
        {"the system's words", systemError("No such file or directory", false), "No such file or directory."},
        {"the system's words, the working folder gone", systemError("No such file or directory", true),
         "No such file or directory. The working folder no longer exists."},
        {"the system without words", systemRefused(1920), "The system refused it (error 1920), without saying why."},
        {"a folder", notARegularFile(FileKind::Folder), "It is a folder, not a picture file."},
        {"a FIFO", notARegularFile(FileKind::Fifo), "It is a named pipe (FIFO), not a picture file."},
        {"a socket", notARegularFile(FileKind::Socket), "It is a socket, not a picture file."},
        {"a character device", notARegularFile(FileKind::CharacterDevice),
         "It is a character device, not a picture file."},
        {"a block device", notARegularFile(FileKind::BlockDevice), "It is a block device, not a picture file."},
        {"another kind", notARegularFile(FileKind::Other), "It is not a regular file."},
        {"a byte over the bound", tooLarge(33554433),
         "The file holds 33554433 bytes, more than the 33554432 bytes (32 MiB) a picture file may have."},
        {"a sparse 1 GiB file", tooLarge(1073741824),
         "The file holds 1073741824 bytes, more than the 33554432 bytes (32 MiB) a picture file may have."},
        {"grew while read", grewWhileRead(),
         "The file grew while it was read, to more than the 33554432 bytes (32 MiB) a picture file may have."},
        {"no memory", notEnoughMemory(), "There is not enough memory to read it."},
        {"the decoder, naming a chunk", cannotDecode("IEND: out of place", false),
         "The file is damaged: its IEND chunk cannot be decoded (out of place)."},
        {"the decoder, naming none", cannotDecode("Invalid IHDR data", false),
         "The file is damaged: its picture cannot be decoded (Invalid IHDR data)."},
        {"the decoder at the end of the file", cannotDecode("Read error", true),
         "The file is damaged: it ends before the picture is complete."},
        {"damaged picture data", pictureDataDamaged("invalid block type"),
         "The file is damaged: its IDAT chunk cannot be decoded (invalid block type)."},
        {"picture data ending early", pictureDataEndsEarly(),
         "The file is damaged: its IDAT chunk cannot be decoded (not enough image data)."},
        {"the platform's decoder, by number", decoderRefused(0x88982F60),
         "The file is damaged: the system's PNG reader cannot decode its picture (error 0x88982F60)."},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            CHECK(row.reason == row.sentence);
        }
    }
    // cannotOpenMessage puts the path in quotes and the reason after it unchanged.
    CHECK(cannotOpenMessage("/a/b.png", "Why.") == "Cannot open file \"/a/b.png\". Why.");
}

TEST_CASE("the extension chooses the reader")
{
    // Each case from the shared table is checked as a bare name and again under a folder, so the
    // folder never changes the answer.
    for (const ExtensionCase& row : extensionCases()) {
        SUBCASE(row.name.c_str())
        {
            CHECK(hasPictureExtension(row.name) == row.loads);
            CHECK(hasPictureExtension("files/" + row.name) == row.loads);
        }
    }
    // The extension is the last name's, as either platform writes paths.
    CHECK_FALSE(hasPictureExtension("a.png/b"));
    // A backslash ends a name too, so the .png before it belongs to a folder.
    CHECK_FALSE(hasPictureExtension("a.png\\b"));
    // The dot in the folder x.y does not count; only the last name, b.png, gives the extension.
    CHECK(hasPictureExtension("C:\\x.y\\b.png"));
}

TEST_CASE("a picture's description is what a listener can bear")
{
    // The shared table pairs each file with the description the checks must draw from it.
    for (const DescriptionCase& row : descriptionCases()) {
        SUBCASE(row.name.c_str())
        {
            CHECK(checkPicture(row.file, "a.png").description == row.description);
        }
    }
}
