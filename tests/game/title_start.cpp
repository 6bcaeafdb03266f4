// The title holds the keyboard from the start, and every way a player has of
// starting the game starts it exactly as the title's click does: a click, a
// key, or a screen reader's action. A key held meanwhile starts it once.
#include "expected/Expected.h"
#include "support/GameFixture.h"

#include <doctest.h>

#include <array>
#include <functional>
#include <string>

namespace {

struct Way
{
    const char* name;
    std::function<void(const TForm1& form)> start;
};

} // namespace

TEST_CASE("the title starts the game by a click, Enter, Space, the keypad's Enter or a screen reader's action")
{
    const Way ways[] = {
        {"click", [](const TForm1& form) { driver::click(*form.Title); }},
        {"Enter", [](const TForm1&) { driver::key(driver::PlayerKey::Return); }},
        {"Space", [](const TForm1&) { driver::key(driver::PlayerKey::Space); }},
        {"the keypad's Enter", [](const TForm1&) { driver::key(driver::PlayerKey::KeypadEnter); }},
        {"the default action", [](const TForm1& form) { driver::defaultAction(*form.Title); }},
    };
    for (const Way& way : ways) {
        SUBCASE(way.name)
        {
            Game game;
            TForm1& form = *game.form;
            Listener listener(form);
            CHECK(driver::focusedControl(form) == form.Title);
            CHECK(form.Title->accessibleName() == std::string(expected::text::titleName));
            CHECK(form.Title->accessibleDescription() == std::string(expected::text::titleHint));

            way.start(form);
            driver::pumpEvents();
            CHECK_FALSE(form.Title->isVisible());
            CHECK(game.visibleCaptions() == std::vector<std::string>{expected::text::next});
            CHECK(form.sinkou == 1);
            CHECK(form.scene == 1);
            CHECK(form.week == 1);
            CHECK(game.moods() == std::array<int, 4>{30, 30, 30, 30});
            CHECK(game.message() == expected::controlRow("Message").caption);
            // Heard as the click is: the start picture, the week, the line,
            // the moods, once.
            CHECK(listener.heard().size() == 1);
            CHECK(listener.heard() == listener.delivered());
            // The keyboard goes on at つぎへ: Enter now plays the story.
            CHECK(driver::focusedControl(form) == form.Com1);
            driver::key(driver::PlayerKey::Return);
            driver::pumpEvents();
            CHECK(game.message() == expected::storyLine(1));
            CHECK(form.sinkou == 2);
        }
    }
}

TEST_CASE("a key held at the title starts the game once, and つぎへ waits for a fresh press")
{
    const driver::PlayerKey keys[] = {driver::PlayerKey::Return, driver::PlayerKey::Space,
                                      driver::PlayerKey::KeypadEnter};
    for (const driver::PlayerKey key : keys) {
        CAPTURE(int(key));
        Game game;
        TForm1& form = *game.form;
        driver::key(key, 30);
        driver::pumpEvents();
        CHECK_FALSE(form.Title->isVisible());
        CHECK(form.sinkou == 1);
        CHECK(game.message() == expected::controlRow("Message").caption);
        CHECK(driver::focusedControl(form) == form.Com1);
        driver::key(key);
        driver::pumpEvents();
        CHECK(game.message() == expected::storyLine(1));
    }
}
