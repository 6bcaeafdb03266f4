// A bad file in a heroine picture's place, on every platform: the box names
// the file and gives the reason the shared checks give, the game keeps what
// it had, and the same press plays once the picture is back.
#include "support/GameFixture.h"
#include "png/Png.h"

#include <doctest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using png::bigEndian;
using png::chunk;
using png::header;

struct BadFile
{
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
    // The reason where the pictures come through a web server, when that
    // differs: the server sends what it makes of the file.
    const char* reasonFromAServer = nullptr;
};

void write(const std::filesystem::path& path, const std::string& bytes)
{
    png::writeFile(path, bytes);
}

std::function<void(const std::filesystem::path&)> bytes(std::string content)
{
    return [content](const std::filesystem::path& path) { write(path, content); };
}

// A picture's header and its end: all the bound looks at.
std::string headerAlone(std::uint32_t width, std::uint32_t height, int depth, int colourType, bool interlaced)
{
    return png::signature() + header(width, height, depth, colourType, interlaced) + chunk("IEND", "");
}

// A 2 × 2 picture of 8-bit palette indices 0 and 1, with the chunks given
// in its palette's place.
std::string palettePicture(const std::string& paletteChunks)
{
    return png::samples(2, 2, 8, 3, false, {0, 1, 1, 0}, paletteChunks);
}

const BadFile badFiles[] = {
    {"empty", bytes(""), "It is not a PNG picture: the file does not begin with the PNG signature."},
    {"text", bytes("not a picture\n"), "It is not a PNG picture: the file does not begin with the PNG signature."},
    {"header with a wrong checksum",
     [](const std::filesystem::path& path) {
         std::string header3x2 = header(3, 2);
         header3x2.back() ^= 0x01;
         write(path, png::signature() + header3x2 + chunk("IEND", ""));
     },
     "The file is damaged: its IHDR chunk does not match its checksum (CRC)."},
    {"chunk longer than the file",
     bytes(png::signature() + header(3, 2) + bigEndian(1000) + "IDAT" + std::string(10, '\0')),
     "The file is damaged: its IDAT chunk runs past the end of the file."},
    {"chunk type of no letters", bytes(png::signature() + header(3, 2) + chunk("ID1T", "x") + chunk("IEND", "")),
     "The file is damaged: the chunk at byte 33 has the type 49 44 31 54 (hexadecimal), which is not four letters."},
    // Damaged picture data, and too little of it: the picture data say it
    // alike on every platform, whatever the platform's decoder says.
    {"picture data damaged",
     bytes(png::signature() + header(3, 2) + chunk("IDAT", std::string("\x78\x01\x07", 3) + std::string(20, '\0'))
           + chunk("IEND", "")),
     "The file is damaged: its IDAT chunk cannot be decoded (invalid block type)."},
    {"picture data ending after one row",
     // A row of 3 RGB pixels is a filter byte and 9 bytes; the picture has two.
     bytes(png::signature() + header(3, 2) + chunk("IDAT", png::storedZlib(std::string(10, '\0')))
           + chunk("IEND", "")),
     "The file is damaged: its IDAT chunk cannot be decoded (not enough image data)."},
    {"no header first", bytes(png::signature() + chunk("IEND", "")),
     "The file is damaged: it does not begin with its header chunk (IHDR)."},
    {"one pixel too wide", bytes(png::signature() + header(8193, 1) + chunk("IEND", "")),
     "The picture is 8193 × 1 pixels, larger than 8192 × 8192."},
    // The bound counts the decoded picture, 4 bytes a pixel, whatever the
    // file's form and whatever the platform's decoder keeps of its own; the
    // size is told before what the chunks after the header hold.
    {"too much to decode", bytes(png::signature() + header(8000, 8000) + chunk("IEND", "")),
     "The picture is 8000 × 8000 pixels and needs 244.1 MiB to decode, more than the 128 MiB allowed."},
    {"a row past the bound, 8-bit RGB", bytes(headerAlone(8192, 4097, 8, 2, false)),
     "The picture is 8192 × 4097 pixels and needs 128.03 MiB to decode, more than the 128 MiB allowed."},
    {"a row past the bound, 16-bit RGBA", bytes(headerAlone(8192, 4097, 16, 6, false)),
     "The picture is 8192 × 4097 pixels and needs 128.03 MiB to decode, more than the 128 MiB allowed."},
    {"a row past the bound, 16-bit grey and alpha, interlaced", bytes(headerAlone(8192, 4097, 16, 4, true)),
     "The picture is 8192 × 4097 pixels and needs 128.03 MiB to decode, more than the 128 MiB allowed."},
    {"a row past the bound, 1-bit palette", bytes(headerAlone(8192, 4097, 1, 3, false)),
     "The picture is 8192 × 4097 pixels and needs 128.03 MiB to decode, more than the 128 MiB allowed."},
    {"a column and a row past 5792 x 5792", bytes(headerAlone(5793, 5793, 8, 6, false)),
     "The picture is 5793 × 5793 pixels and needs 128.02 MiB to decode, more than the 128 MiB allowed."},
    {"within the bound, with no picture data", bytes(png::signature() + header(4400, 4400) + chunk("IEND", "")),
     "The file is damaged: its IEND chunk cannot be decoded (out of place)."},
    // A palette that the PNG reference decoder refuses is refused in its
    // words on every platform, before any decoder sees it.
    {"palette not of whole entries", bytes(palettePicture(chunk("PLTE", std::string(7, '\x40')))),
     "The file is damaged: its PLTE chunk cannot be decoded (invalid)."},
    {"palette of 257 entries", bytes(palettePicture(chunk("PLTE", std::string(3 * 257, '\x40')))),
     "The file is damaged: its PLTE chunk cannot be decoded (invalid)."},
    {"palette of no entries", bytes(palettePicture(chunk("PLTE", ""))),
     "The file is damaged: its PLTE chunk cannot be decoded (empty)."},
    {"two palettes", bytes(palettePicture(chunk("PLTE", std::string(6, '\x40')) + chunk("PLTE", std::string(6, 'A')))),
     "The file is damaged: its PLTE chunk cannot be decoded (duplicate)."},
    {"no palette", bytes(palettePicture("")),
     "The file is damaged: it has no palette (PLTE chunk) before its picture data."},
    {"the palette after the picture data",
     bytes(png::withChunkAtTheEnd(palettePicture(""), chunk("PLTE", std::string(6, '\x40')))),
     "The file is damaged: it has no palette (PLTE chunk) before its picture data."},
    {"a byte over the file bound",
     [](const std::filesystem::path& path) {
         write(path, png::signature() + header(3, 2));
         std::filesystem::resize_file(path, 32 * 1024 * 1024 + 1);
     },
     "The file holds 33554433 bytes, more than the 33554432 bytes (32 MiB) a picture file may have.",
     // The page stops reading at the bound.
     "The server sent more than the 33554432 bytes (32 MiB) that a picture file may hold."},
    {"a folder", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
     "It is a folder, not a picture file.",
     // The server sends a page listing the folder.
     "It is not a PNG picture: the file does not begin with the PNG signature."},
};

const char* const heroines[] = {"poko1.png", "poko2.png", "poko3.png"};

// Each heroine's file made by make: the box names the file and gives the
// reason, the game keeps what it had, and the same press plays once the
// pictures are back.
void heroinesGiveTheirReason(const std::function<void(const std::filesystem::path&)>& make,
                             const std::string& reason)
{
    StartedGame game;
    TForm1& form = *game.form;
    for (const char* heroine : heroines) {
        const std::filesystem::path path = game.folder.path() / "files" / heroine;
        std::filesystem::remove(path);
        make(path);
    }
    form.Koudoustart();
    const auto before = game.snapshot();
    game.random->script({0, 0});
    game.click(form.Com1);

    const auto boxes = game.takeErrorBoxes();
    REQUIRE(boxes.size() == 1);
    const std::string& text = boxes[0].text;
    // The file's full path, in the platform's own spelling.
    const std::string begins = "Cannot open file \"";
    const std::string ends = "poko1.png\". " + reason;
    CHECK(text.compare(0, begins.size(), begins) == 0);
    CHECK(text.size() > begins.size() + ends.size());
    CHECK_MESSAGE(text.compare(text.size() - ends.size(), ends.size(), ends) == 0, text);
    CHECK((text.find("files/poko1.png") != std::string::npos || text.find("files\\poko1.png") != std::string::npos));
    CHECK(game.snapshot() == before);

    for (const char* heroine : heroines)
        std::filesystem::remove_all(game.folder.path() / "files" / heroine);
    game.folder.copyFiles();
    game.random->script({0, 0});
    game.click(form.Com1);
    CHECK(game.takeErrorBoxes().empty());
    CHECK(game.message() == "すっごく楽しい！");
    CHECK(form.scene == 3);
    CHECK(samePicture(*form.Image1->picture(), pictureFile("poko1.png")));
}

} // namespace

TEST_CASE("a bad file in a heroine's place gives its reason, and the retry plays")
{
    for (const BadFile& bad : badFiles) {
        SUBCASE(bad.name)
        {
            const char* reason = bad.reason;
            if (driver::picturesComeFromAServer() && bad.reasonFromAServer)
                reason = bad.reasonFromAServer;
            heroinesGiveTheirReason(bad.make, reason);
        }
    }
}

// Where the pictures come through a web server; a missing file on a disk
// gives the system's words, which each system spells its own way.
TEST_CASE("a missing picture is the server's 404, in words" * doctest::skip(!driver::picturesComeFromAServer()))
{
    heroinesGiveTheirReason([](const std::filesystem::path&) {}, "No such file on the server (HTTP 404).");
}

// Reported as skipped where the platform has no such lock.
TEST_CASE("a picture another program holds without sharing gives the system's reason"
          * doctest::skip(!driver::hasLocksWithoutSharing()))
{
    StartedGame game;
    TForm1& form = *game.form;
    std::vector<std::shared_ptr<void>> held;
    for (const char* heroine : heroines)
        held.push_back(driver::holdWithoutSharing((game.folder.path() / "files" / heroine).string()));
    REQUIRE(held.front());
    form.Koudoustart();
    const auto before = game.snapshot();
    game.random->script({0, 0});
    game.click(form.Com1);
    const auto boxes = game.takeErrorBoxes();
    REQUIRE(boxes.size() == 1);
    // The system's words, in the user's language: Wine's, or those of Windows.
    const std::string& text = boxes[0].text;
    const bool wine = text.find("poko1.png\". Sharing violation.") != std::string::npos;
    const bool windows =
        text.find("poko1.png\". The process cannot access the file because it is being used by another process.")
        != std::string::npos;
    CHECK_MESSAGE((wine || windows), text);
    CHECK(game.snapshot() == before);

    held.clear();
    game.random->script({0, 0});
    game.click(form.Com1);
    CHECK(game.takeErrorBoxes().empty());
    CHECK(form.scene == 3);
}
