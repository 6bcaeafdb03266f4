// The rules of the keys that press controls and of the keyboard focus, owned
// by the window: Enter presses the focused control, Space presses it as it
// comes up, a held key presses once, and the focus goes on where a press
// left it.
#include "FakePeer.h"

#include <doctest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// A window laid out as the game's is at start: a picture that answers no
// clicks, a title picture over it that does, and two hidden buttons. The
// title's click hides it and shows the first button; the first button's
// hides it and shows the second; the second's shows the first again.
struct Titled
{
    explicit Titled(FakePeer::Box box = FakePeer::Box::ClosesAtOnce)
        : window(box)
    {
        Form& form = window.form;
        picture = form.add<Image>();
        picture->setGeometry({0, 0, 300, 200});
        title = form.add<Image>();
        title->setGeometry({0, 0, 300, 200});
        first = form.add<PushButton>();
        first->setGeometry({200, 10, 80, 24});
        first->hide();
        second = form.add<PushButton>();
        second->setGeometry({200, 40, 80, 24});
        second->hide();
        title->onClick = [this](Object*) {
            presses.push_back("title");
            title->hide();
            first->show();
        };
        first->onClick = [this](Object*) {
            presses.push_back("first");
            if (firstFails)
                throw std::runtime_error("no picture");
            first->hide();
            second->show();
        };
        second->onClick = [this](Object*) {
            presses.push_back("second");
            first->show();
        };
        form.startAnnouncing();
        form.show();
    }

    FakePeer& peer() const { return *window.peer; }
    Keyboard& keys() { return window.form.keyboard(); }
    // A key pressed and let go at once.
    void tap(Key key)
    {
        keys().down(key, false);
        keys().up(key);
    }

    FakeWindow window;
    Image* picture;
    Image* title;
    PushButton* first;
    PushButton* second;
    bool firstFails = false;
    std::vector<std::string> presses;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_CASE("the title holds the focus from the start, and Enter or Space on it starts as its click does")
{
    Titled w;
    // Not the picture beneath, which answers no clicks, nor a hidden button.
    CHECK(w.peer().focus == w.title);
    CHECK(w.title->takesFocus());
    CHECK_FALSE(w.picture->takesFocus());
    CHECK_FALSE(w.first->takesFocus());

    SUBCASE("Enter presses as it goes down")
    {
        CHECK(w.keys().down(Key::Enter, false));
        CHECK(w.presses == Strings{"title"});
        CHECK(w.peer().heldDown.empty());
        CHECK(w.keys().up(Key::Enter));
        CHECK(w.presses == Strings{"title"});
    }
    SUBCASE("Space holds the title down and presses it as it comes up")
    {
        CHECK(w.keys().down(Key::Space, false));
        CHECK(w.presses.empty());
        REQUIRE(w.peer().heldDown.size() == 1);
        CHECK(w.peer().heldDown[0] == std::make_pair<const Control*, bool>(w.title, true));
        CHECK(w.keys().up(Key::Space));
        CHECK(w.presses == Strings{"title"});
        REQUIRE(w.peer().heldDown.size() == 2);
        CHECK(w.peer().heldDown[1] == std::make_pair<const Control*, bool>(w.title, false));
    }
    SUBCASE("the click itself")
    {
        w.title->press();
        CHECK(w.presses == Strings{"title"});
    }
    // Whichever started it, the keyboard goes on at the button that came.
    CHECK(w.peer().focus == w.first);
    w.tap(Key::Enter);
    CHECK(w.presses == Strings{"title", "first"});
    CHECK(w.peer().focus == w.second);
}

TEST_CASE("a key held down presses once, and the next press needs a fresh key")
{
    // How each platform's keyboard repeats a held key: with its own repeat
    // flag, or as further presses that only the window knows are held.
    for (const bool flagged : {true, false}) {
        SUBCASE(flagged ? "repeats flagged by the platform" : "repeats as further presses")
        {
            for (const Key key : {Key::Enter, Key::Space}) {
                CAPTURE(key == Key::Enter ? "Enter" : "Space");
                Titled w;
                CHECK(w.keys().down(key, false));
                for (int repeat = 0; repeat < 30; ++repeat)
                    CHECK(w.keys().down(key, flagged));
                // Enter started the game at once: its repeats reach the button
                // that took the focus, and press nothing.
                CHECK(w.presses == (key == Key::Enter ? Strings{"title"} : Strings{}));
                CHECK(w.keys().isDown(key));
                CHECK(w.keys().up(key));
                CHECK(w.presses == Strings{"title"});
                CHECK(w.peer().focus == w.first);
                CHECK_FALSE(w.keys().isDown(key));
                w.tap(key);
                CHECK(w.presses == Strings{"title", "first"});
            }
        }
    }
    SUBCASE("a repeat of a press the window never saw does nothing")
    {
        Titled w;
        CHECK(w.keys().down(Key::Enter, true));
        CHECK(w.presses.empty());
        CHECK(w.keys().up(Key::Enter) == false);
        w.tap(Key::Enter);
        CHECK(w.presses == Strings{"title"});
    }
    SUBCASE("one key held does not hold the other")
    {
        Titled w;
        w.keys().down(Key::Enter, false);
        w.tap(Key::Space);
        CHECK(w.presses == Strings{"title", "first"});
    }
}

TEST_CASE("Space let go away from the control it holds presses nothing")
{
    Titled w;
    w.title->press();
    REQUIRE(w.peer().focus == w.first);
    w.keys().down(Key::Space, false);
    // The player's Tab moves the focus on meanwhile.
    w.second->show();
    w.peer().focus = w.second;
    CHECK(w.keys().up(Key::Space));
    CHECK(w.presses == Strings{"title"});
    REQUIRE(w.peer().heldDown.size() == 2);
    CHECK(w.peer().heldDown[1] == std::make_pair<const Control*, bool>(w.first, false));
}

TEST_CASE("a key whose release never came is forgotten when the keyboard goes elsewhere")
{
    for (const Key key : {Key::Enter, Key::Space}) {
        CAPTURE(key == Key::Enter ? "Enter" : "Space");
        Titled w;
        w.keys().down(key, false);
        w.keys().lost();
        CHECK_FALSE(w.keys().isDown(key));
        // A held Space lets go of the title unpressed.
        if (key == Key::Space) {
            CHECK(w.presses.empty());
            CHECK(w.peer().heldDown.back() == std::make_pair<const Control*, bool>(w.title, false));
        }
        w.tap(key);
        CHECK(w.presses == (key == Key::Enter ? Strings{"title", "first"} : Strings{"title"}));
    }
}

TEST_CASE("where the focus is on no control of the window, a fresh key is the toolkit's, its repeats are nobody's")
{
    SUBCASE("the focus is nowhere")
    {
        Titled w;
        w.peer().focus = nullptr;
        CHECK_FALSE(w.keys().down(Key::Enter, false));
        CHECK(w.keys().down(Key::Enter, true));
        CHECK_FALSE(w.keys().up(Key::Enter));
        CHECK_FALSE(w.keys().down(Key::Space, false));
        CHECK_FALSE(w.keys().up(Key::Space));
        CHECK(w.presses.empty());
        CHECK(w.peer().heldDown.empty());
    }
    SUBCASE("a held Enter that opened the error box does not answer it")
    {
        Titled w(FakePeer::Box::StaysUp);
        w.firstFails = true;
        w.tap(Key::Enter);
        REQUIRE(w.peer().focus == w.first);
        CHECK(w.keys().down(Key::Enter, false));
        CHECK(w.presses == Strings{"title", "first"});
        REQUIRE(w.peer().boxUp());
        // The box has the focus now: the held key's repeats are swallowed,
        // so the box's own button never sees them.
        for (int repeat = 0; repeat < 5; ++repeat)
            CHECK(w.keys().down(Key::Enter, repeat % 2 == 0));
        CHECK(w.keys().up(Key::Enter));
        // A fresh Enter is the box's.
        CHECK_FALSE(w.keys().down(Key::Enter, false));
        CHECK_FALSE(w.keys().up(Key::Enter));
        w.peer().closeBox();
        CHECK(w.presses == Strings{"title", "first"});
    }
}

TEST_CASE("after a press the focus goes on to the next control that takes it")
{
    Titled w;
    w.title->press();
    REQUIRE(w.peer().focus == w.first);
    // The first button hid itself: on to the second, after it.
    w.first->press();
    CHECK(w.peer().focus == w.second);
    // The second stays shown: the focus stays on it.
    w.second->press();
    CHECK(w.peer().focus == w.second);
    // Past the last, round to the first.
    w.second->onClick = [&](Object*) { w.second->hide(); };
    w.second->press();
    CHECK(w.peer().focus == w.first);

    SUBCASE("with nothing left to take it, the focus is left where it is")
    {
        w.first->onClick = [&](Object*) { w.first->hide(); };
        w.first->press();
        CHECK(w.peer().focus == w.first);
    }
    SUBCASE("a press that failed leaves the focus where it was")
    {
        w.firstFails = true;
        w.first->press();
        CHECK(w.peer().focus == w.first);
    }
}

TEST_CASE("the mouse: a picture is clicked by a press and a release on it, a button's double click is its own only when both clicks landed on it")
{
    SUBCASE("a press and a release on the title start the game once, whatever the double click's second half does")
    {
        Titled w;
        Mouse& mouse = w.window.form.mouse();
        CHECK(w.window.form.pictureAt(100, 100) == w.title);
        CHECK(mouse.down(*w.title, 1));
        CHECK(w.presses.empty());
        mouse.up(w.title);
        CHECK(w.presses == Strings{"title"});
        // The second click of the double click lands on the button that the
        // first one brought up: not its to take.
        CHECK_FALSE(mouse.down(*w.first, 2));
        CHECK(w.presses == Strings{"title"});
        // A fresh click there is.
        CHECK(mouse.down(*w.first, 1));
    }
    SUBCASE("the second click of a double click on a picture does nothing")
    {
        Titled w;
        Mouse& mouse = w.window.form.mouse();
        w.title->onClick = [&](Object*) { w.presses.push_back("title"); };
        mouse.down(*w.title, 1);
        mouse.up(w.title);
        CHECK_FALSE(mouse.down(*w.title, 2));
        mouse.up(w.title);
        CHECK(w.presses == Strings{"title"});
    }
    SUBCASE("a release away from the picture, or after the mouse was taken away, clicks nothing")
    {
        Titled w;
        Mouse& mouse = w.window.form.mouse();
        mouse.down(*w.title, 1);
        mouse.up(nullptr);
        mouse.down(*w.title, 1);
        mouse.lost();
        mouse.up(w.title);
        CHECK(w.presses.empty());
    }
    SUBCASE("a picture that answers no clicks swallows them, and a hidden control takes none")
    {
        Titled w;
        Mouse& mouse = w.window.form.mouse();
        CHECK_FALSE(mouse.down(*w.picture, 1));
        mouse.up(w.picture);
        CHECK_FALSE(mouse.down(*w.second, 1));
        CHECK(w.presses.empty());
        w.title->hide();
        // Beneath the hidden title, the picture that answers nothing.
        CHECK(w.window.form.pictureAt(100, 100) == w.picture);
        CHECK(w.window.form.pictureAt(400, 300) == nullptr);
    }
    SUBCASE("a button's own double click is two presses")
    {
        Titled w;
        w.title->press();
        Mouse& mouse = w.window.form.mouse();
        CHECK(mouse.down(*w.first, 1));
        CHECK(mouse.down(*w.first, 2));
    }
}
