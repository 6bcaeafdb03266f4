// The game itself on the core alone: its window over a fake peer, played by
// presses as a peer reports them.
#include "FakePeer.h"

#include "expected/Expected.h"
#include "shared/GameFixture.h"

#include "core/Announcer.h"
#include "core/ErrorText.h"

#include <doctest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct PeerFirst
{
    // Set while the window is made, so a base made before it.
    FakePeer* peer = nullptr;
};

// The game over a fake peer; a click is the press its peer would report.
struct FakeGame : PeerFirst, GameFixture
{
    explicit FakeGame(FakePeer::Box box = FakePeer::Box::ClosesAtOnce)
        : GameFixture(fakePeers(peer, box),
                      // The fixture hands out controls as the player sees them;
                      // the peer reports a press of the control itself.
                      [](const Control& control) { const_cast<Control&>(control).press(); })
    {
    }
};

const char* const heroines[] = {"files/poko1.png", "files/poko2.png", "files/poko3.png"};

} // namespace

TEST_CASE("the game starts and plays without a window")
{
    FakeGame game;
    REQUIRE(game.peer);
    FakePeer& peer = *game.peer;
    TForm1& form = *game.form;
    CHECK(peer.shows == 1);
    CHECK(peer.embedded == std::vector<std::string>{"icon", "start", "title"});
    CHECK(form.caption() == "Wenderlow");
    CHECK(form.Title->isVisible());
    CHECK(form.Title->accessibleName() == expected::text::titleName);

    game.clickTitle();
    CHECK_FALSE(form.Title->isVisible());
    CHECK(form.Com1->isVisible());
    CHECK(form.sinkou == 1);
    // The start picture, no longer covered, then the week, the line and the
    // moods, as every platform's screen reader hears them.
    CHECK(peer.announced
          == std::vector<std::string>{"picture of built-in start。4月第1週。わたし、ポコ！ たのしさ 30、げんきど 30、"
                                      "まえむき 30、ハッピー 30"});

    // A press of the hidden title does nothing at all.
    const auto started = game.snapshot();
    form.Title->press();
    CHECK(game.snapshot() == started);
    CHECK(peer.announced.size() == 1);

    game.click(form.Com1);
    CHECK(game.message() == expected::storyLine(1));
    CHECK(peer.announced.size() == 2);
}

TEST_CASE("a picture that cannot be loaded becomes the box, and the game keeps what it had")
{
    for (const FakePeer::Box box : {FakePeer::Box::ClosesAtOnce, FakePeer::Box::StaysUp}) {
        SUBCASE(box == FakePeer::Box::ClosesAtOnce ? "a box that blocks" : "a box that stays up")
        {
            FakeGame game(box);
            FakePeer& peer = *game.peer;
            TForm1& form = *game.form;
            game.clickTitle();
            form.Koudoustart();
            for (const char* heroine : heroines)
                peer.missing.insert(heroine);
            const auto before = game.snapshot();
            const std::size_t heard = peer.announced.size();

            game.random->script({1, 2});
            game.click(form.Com2);
            // The draw of 1 picks the second heroine's picture.
            REQUIRE_FALSE(peer.loaded.empty());
            CHECK(peer.loaded.back() == "files/poko2.png");
            REQUIRE(peer.boxes.size() == 1);
            CHECK(peer.boxes[0].title == FakePeer::title);
            CHECK(peer.boxes[0].report.message
                  == "Cannot open file \"files/poko2.png\". No such file or directory.");
            CHECK(peer.boxes[0].report.shownPath == "files/poko2.png");
            CHECK(game.snapshot() == before);
            CHECK(peer.announced.size() == heard);

            // Behind a box that is still up, the same press does nothing.
            peer.missing.clear();
            if (box == FakePeer::Box::StaysUp) {
                game.random->script({1, 2});
                game.click(form.Com2);
                CHECK(game.snapshot() == before);
                CHECK(peer.boxes.size() == 1);
                CHECK(game.random->scriptedLeft() == 2);
                peer.closeBox();
            }

            game.random->script({1, 2});
            game.click(form.Com2);
            CHECK(peer.boxes.size() == 1);
            CHECK(form.scene == 3);
            CHECK(form.st2 == 30 + 18);
            CHECK(form.st3 == 30 + 80);
            CHECK(form.Image1->description() == "picture of files/poko2.png");
            CHECK(peer.announced.size() == heard + 1);
        }
    }
}

// Over a whole game every press is heard once, with the new line and the new
// week whenever they changed.
TEST_CASE("every press of a play-through is heard")
{
    FakeGame game;
    FakePeer& peer = *game.peer;
    TForm1& form = *game.form;
    game.clickTitle();
    int presses = 0;
    while (form.scene != 6 && presses < 200) {
        const std::string message = form.Message->caption();
        const std::string day = form.Day->caption();
        const std::vector<PushButton*> buttons = game.visibleButtons();
        REQUIRE_FALSE(buttons.empty());
        game.click(buttons.at(std::size_t(presses) % buttons.size()));
        ++presses;
        INFO("press ", presses);
        REQUIRE(peer.announced.size() == std::size_t(presses) + 1);
        const std::string& heard = peer.announced.back();
        CHECK(heard != Announcer::nothingNew);
        if (form.Message->caption() != message)
            CHECK_MESSAGE(heard.find(spokenLines(form.Message->caption())) != std::string::npos, heard);
        if (form.Day->caption() != day)
            CHECK_MESSAGE(heard.compare(0, form.Day->caption().size(), form.Day->caption()) == 0, heard);
    }
    CHECK(presses == expected::clicksInAGame - 1);
    CHECK(peer.boxes.empty());
}

TEST_CASE("the fields are zero when the window is made")
{
    FakeGame game;
    const TForm1& form = *game.form;
    for (std::int32_t value : {form.sinkou, form.week, form.scene, form.oshimaisinkou, form.st1, form.st2, form.st3,
                               form.st4})
        CHECK(value == 0);
    static_assert(sizeof(form.sinkou) == 4 && std::is_signed_v<decltype(form.st4)>);
}

TEST_CASE("the window keeps its designed size: the game's resize query refuses every other")
{
    FakeGame game;
    Form& form = *game.form;
    CHECK(form.clientSize() == Size{expected::window.width, expected::window.height});
    CHECK(form.caption() == expected::window.caption);
    int width = 800, height = 600;
    bool resize = true;
    game.form->FormCanResize(game.form.get(), width, height, resize);
    CHECK_FALSE(resize);
    CHECK_FALSE(form.allowsResize(800, 600));
    CHECK_FALSE(form.allowsResize(560, 381));
    CHECK(form.allowsResize(560, 380));
    CHECK(game.peer->boxes.empty());
}

TEST_CASE("the week label follows the calendar")
{
    struct Row
    {
        int week;
        const char* shown;
    };
    const char* const unchanged = "前のまま";
    // Week 1 has no text of its own: the label keeps its caption.
    const Row rows[] = {
        {0, unchanged}, {1, unchanged}, {2, expected::weekText(2)}, {3, expected::weekText(3)},
        {4, expected::weekText(4)}, {5, expected::weekText(5)}, {6, expected::weekText(6)},
        {7, expected::weekText(7)}, {8, expected::weekText(8)}, {9, unchanged}, {-1, unchanged},
    };
    for (const Row& row : rows) {
        SUBCASE(std::to_string(row.week).c_str())
        {
            FakeGame game;
            TForm1& form = *game.form;
            form.Day->setCaption(unchanged);
            form.week = row.week;
            form.ZikanHyouji();
            CHECK(form.Day->caption() == row.shown);
        }
    }
}

TEST_CASE("the mood labels show plain decimals")
{
    struct Row
    {
        const char* name;
        int value;
        const char* digits;
    };
    const Row rows[] = {
        {"zero", 0, "0"},
        {"one", 1, "1"},
        {"302", 302, "302"},
        {"minus twelve", -12, "-12"},
        {"-59", -59, "-59"},
        {"large", 1234567, "1234567"},
        {"int max", 2147483647, "2147483647"},
        {"int min", -2147483647 - 1, "-2147483648"},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            FakeGame game;
            TForm1& form = *game.form;
            form.st1 = row.value;
            form.st2 = row.value;
            form.st3 = row.value;
            form.st4 = row.value;
            form.ShowStatus();
            const Label* const labels[] = {form.Status1, form.Status2, form.Status3, form.Status4};
            for (int n = 1; n <= 4; ++n)
                CHECK(labels[n - 1]->caption() == std::string(expected::moodPrefix(n)) + row.digits);
            // The fifth character separates name and value: a full-width colon.
            std::string_view caption = form.Status1->caption();
            for (int skipped = 0; skipped < 4; ++skipped)
                caption.remove_prefix(firstCharacter(caption).second);
            CHECK(firstCharacter(caption).first == U'\uFF1A');
        }
    }
}
