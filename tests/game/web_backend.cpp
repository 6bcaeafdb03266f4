// The web backend's own: what the page is given for a picture file that the
// shared table's two file-system cases put in a heroine's place, which
// reaches the page only through the server (support/WebDriver.cpp leaves
// those two rows out here), and the network's words for a missing file. The
// box names the file's address, the window keeps what it showed, and the
// same press plays once the pictures are back.
#include "support/GameFixture.h"
#include "png/Png.h"

#include <doctest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

const char* const heroines[] = {"poko1.png", "poko2.png", "poko3.png"};

void badHeroinesGive(const std::function<void(const std::filesystem::path&)>& make, const std::string& reason)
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
    const std::string begins = "Cannot open file \"";
    const std::string ends = "/files/poko1.png\". " + reason;
    CHECK(text.compare(0, begins.size(), begins) == 0);
    CHECK(text.size() > begins.size() + ends.size());
    CHECK_MESSAGE(text.compare(text.size() - ends.size(), ends.size(), ends) == 0, text);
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

TEST_CASE("a file a byte over the bound gives the network's reason: the page reads no more of it")
{
    badHeroinesGive(
        [](const std::filesystem::path& path) {
            png::writeFile(path, png::signature() + png::header(3, 2));
            std::filesystem::resize_file(path, 32 * 1024 * 1024 + 1);
        },
        "The server sent more than the 33554432 bytes (32 MiB) that a picture file may hold.");
}

TEST_CASE("a folder in a picture's place is the server's page listing it: not a PNG picture")
{
    badHeroinesGive([](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
                    "It is not a PNG picture: the file does not begin with the PNG signature.");
}

TEST_CASE("a missing picture is the server's 404, in words")
{
    badHeroinesGive([](const std::filesystem::path&) {}, "No such file on the server (HTTP 404).");
}
