// The game itself on the core alone: its window over a fake peer, played by
// presses as a peer reports them.
#include "FakePeer.h"

#include "expected/Expected.h"
#include "shared/GameFixture.h"

#include "core/Announcer.h"

#include <doctest.h>

#include <string>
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
