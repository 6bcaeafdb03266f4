// The rules of a press and of every other handler, owned by the window: a
// hidden control takes none, nothing runs behind the error box, an exception
// becomes the box, and the screen reader hears what changed.
#include "FakePeer.h"

#include "core/Announcer.h"
#include "core/pictures/PictureCheck.h"

#include <doctest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A window with a line of text and a button that writes into it.
struct Pressable
{
    // The box defaults to ClosesAtOnce, so in most tests an error box has come and gone by the
    // time a press returns; the stays-up test passes StaysUp to keep it open until closeBox.
    explicit Pressable(FakePeer::Box box = FakePeer::Box::ClosesAtOnce)
        : window(box)
    {
        // Both controls are added and captioned before announcing starts, so neither "はじめ" nor
        // "つぎへ" is spoken; the tests expect the announcement list to start empty.
        line = window.form.add<Label>();
        line->setGeometry({10, 10, 200, 20});
        line->setCaption("はじめ");
        button = window.form.add<PushButton>();
        button->setGeometry({10, 40, 80, 24});
        button->setCaption("つぎへ");
        // The handler reads next when it runs, not when it is set, so a second press writes the
        // same caption again, which the tests treat as no change.
        button->onClick = [this](Object* sender) {
            ++runs;
            senders.push_back(sender);
            line->setCaption(next);
        };
        window.form.startAnnouncing();
        window.form.show();
    }

    // peer() dereferences window.peer unchecked; the first test REQUIREs it before calling peer().
    FakePeer& peer() const { return *window.peer; }

    FakeWindow window;
    Label* line;
    PushButton* button;
    std::string next = "つづき";
    // runs counts every entry into the handler, including one that later throws.
    int runs = 0;
    std::vector<Object*> senders;
};

} // namespace

TEST_CASE("a press runs the control's handler, and the screen reader hears what changed")
{
    Pressable w;
    REQUIRE(w.window.peer);
    CHECK(w.peer().shows == 1);
    // One press runs the handler once, with the button as sender; its caption change is what the
    // peer hears, and the announcer keeps it as the last announcement.
    w.button->press();
    CHECK(w.runs == 1);
    REQUIRE(w.senders.size() == 1);
    CHECK(w.senders[0] == w.button);
    CHECK(w.line->caption() == "つづき");
    CHECK(w.peer().announced == std::vector<std::string>{"つづき"});
    CHECK(w.window.form.announcer()->lastAnnouncement() == "つづき");

    SUBCASE("a press that changed nothing says so")
    {
        // The second press writes "つづき" over "つづき", so nothing changed and nothingNew is spoken in
        // its place.
        w.button->press();
        CHECK(w.runs == 2);
        CHECK(std::string(Announcer::nothingNew) == "変化なし");
        CHECK(w.peer().announced == std::vector<std::string>{"つづき", "変化なし"});
    }
    SUBCASE("a handler that is no press and changed nothing says nothing")
    {
        // runHandler returns true when the handler ends without a throw; an empty handler that is
        // no press adds nothing, leaving only the one announcement from the press above.
        CHECK(w.window.form.runHandler([] {}));
        CHECK(w.peer().announced.size() == 1);
    }
    SUBCASE("a handler that is no press says what it changed")
    {
        // A caption changed outside a press is still spoken, here as the second entry after the
        // press's "つづき".
        CHECK(w.window.form.runHandler([&] { w.line->setCaption("よこから"); }));
        CHECK(w.peer().announced == std::vector<std::string>{"つづき", "よこから"});
    }
}

TEST_CASE("a hidden control takes no press, nor one that answers no clicks")
{
    Pressable w;
    // Hidden, the button's handler is never entered: runs stays 0 and the caption stays "はじめ".
    w.button->hide();
    w.button->press();
    CHECK(w.runs == 0);
    CHECK(w.line->caption() == "はじめ");
    CHECK(w.peer().announced.empty());

    // A label answers no clicks: pressing it says nothing, not even that
    // nothing changed.
    w.line->press();
    CHECK(w.peer().announced.empty());

    // Shown again, the button takes presses; the list holds just "つづき", so the refused presses
    // left no "nothing changed" behind.
    w.button->show();
    w.button->press();
    CHECK(w.runs == 1);
    CHECK(w.peer().announced == std::vector<std::string>{"つづき"});
}

TEST_CASE("an exception in a handler ends it and becomes the error box")
{
    // Each row pairs a throw with the report the box must show: message, shown path and reason.
    struct Row
    {
        const char* name;
        std::function<void()> fail;
        ErrorReport report;
    };
    // A std::exception gives its what() as message with empty path and reason, anything else gives
    // "Unknown error", and ReportedError and PictureError keep their own fields; the newline in
    // the picture's path shows as <U+000A> in both message and shown path.
    const Row rows[] = {
        {"runtime_error", [] { throw std::runtime_error("Cannot open file \"/x/y.png\". 理由"); },
         {"Cannot open file \"/x/y.png\". 理由", "", ""}},
        {"logic_error", [] { throw std::logic_error("logic"); }, {"logic", "", ""}},
        {"not a std::exception", [] { throw 42; }, {"Unknown error", "", ""}},
        {"a reported error", [] { throw ReportedError({"message", "/shown/path.png", "Reason."}); },
         {"message", "/shown/path.png", "Reason."}},
        // A picture's error is a reported one: the box can shorten its path
        // and keep its reason.
        {"a picture's error", [] { throw PictureError("/x/new\nline.png", "No such file or directory."); },
         {"Cannot open file \"/x/new<U+000A>line.png\". No such file or directory.", "/x/new<U+000A>line.png",
          "No such file or directory."}},
        {"a picture's error as it stands", [] { throw PictureError("As it stands."); }, {"As it stands.", "", ""}},
    };
    // doctest re-enters the test case once per subcase, so each row gets a fresh Pressable built
    // inside its own SUBCASE.
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            Pressable w;
            bool after = false;
            // after stays false only if the throw ended the handler before its last line.
            w.button->onClick = [&](Object*) {
                // What it changed before the throw stays, and is not spoken.
                w.line->setCaption("途中");
                row.fail();
                after = true;
            };
            w.button->press();
            CHECK_FALSE(after);
            // Each failure opens exactly one box, titled with FakePeer::title.
            REQUIRE(w.peer().boxes.size() == 1);
            CHECK(w.peer().boxes[0].title == FakePeer::title);
            CHECK(w.peer().boxes[0].report.message == row.report.message);
            CHECK(w.peer().boxes[0].report.shownPath == row.report.shownPath);
            CHECK(w.peer().boxes[0].report.reason == row.report.reason);
            // The change made before the throw stays but is not spoken, and with ClosesAtOnce the
            // box is already closed here.
            CHECK(w.peer().announced.empty());
            CHECK(w.line->caption() == "途中");
            CHECK_FALSE(w.window.form.errorBoxShowing());

            // What the failed handler changed counts as seen.
            w.button->onClick = [](Object*) {};
            // An empty handler then hears "変化なし", so "途中" was counted as seen rather than spoken
            // late.
            w.button->press();
            CHECK(w.peer().announced == std::vector<std::string>{"変化なし"});
        }
    }
    // runHandler returns false for the throw and true for the empty handler; only the throw opens
    // a box.
    SUBCASE("runHandler says whether the handler ran to its end")
    {
        Pressable w;
        CHECK_FALSE(w.window.form.runHandler([] { throw std::runtime_error("x"); }));
        CHECK(w.window.form.runHandler([] {}));
        CHECK(w.peer().boxes.size() == 1);
    }
}

TEST_CASE("behind a box that blocks, a press is refused, changes nothing and says nothing")
{
    Pressable w;
    // Each flag starts at the opposite of what is expected, so a whileBoxUp that never ran fails
    // the checks below.
    int refusedRuns = -1;
    bool boxWasUp = false;
    bool queryAsked = false;
    bool resizeAllowed = true;
    bool secondRan = true;
    w.window.form.canResize = [&](Object*, int&, int&, bool&) { queryAsked = true; };
    // whileBoxUp runs while the first box is up; the press, a second runHandler and a resize must
    // all be refused there.
    w.peer().whileBoxUp = [&] {
        boxWasUp = w.window.form.errorBoxShowing();
        w.button->press();
        refusedRuns = w.runs;
        secondRan = w.window.form.runHandler([] { throw std::runtime_error("second"); });
        resizeAllowed = w.window.form.allowsResize(400, 300);
    };
    w.window.form.runHandler([] { throw std::runtime_error("first"); });
    CHECK(boxWasUp);
    CHECK(refusedRuns == 0);
    CHECK_FALSE(secondRan);
    CHECK_FALSE(resizeAllowed);
    // queryAsked stays false: behind the box the resize is refused without consulting canResize.
    CHECK_FALSE(queryAsked);
    CHECK(w.line->caption() == "はじめ");
    // No second box stacks on the first.
    REQUIRE(w.peer().boxes.size() == 1);
    CHECK(w.peer().boxes[0].report.message == "first");
    CHECK(w.peer().announced.empty());
    CHECK_FALSE(w.window.form.errorBoxShowing());

    // With the box closed the same press plays.
    w.peer().whileBoxUp = nullptr;
    // With whileBoxUp cleared, the same press runs and its change is spoken as usual.
    w.button->press();
    CHECK(w.runs == 1);
    CHECK(w.peer().announced == std::vector<std::string>{"つづき"});
}

TEST_CASE("a box that stays up refuses every press until the player closes it")
{
    Pressable w(FakePeer::Box::StaysUp);
    // The first call counts and throws; later calls write next.
    w.button->onClick = [&](Object*) {
        ++w.runs;
        if (w.runs == 1)
            throw std::runtime_error("first");
        w.line->setCaption(w.next);
    };
    w.button->press();
    // The handler has ended; the box is still up.
    CHECK(w.runs == 1);
    CHECK(w.peer().boxUp());
    CHECK(w.window.form.errorBoxShowing());

    // Three presses behind the open box leave runs at 1.
    for (int press = 0; press < 3; ++press)
        w.button->press();
    CHECK(w.runs == 1);
    // runHandler behind the box returns false without running, so the caption stays "はじめ".
    CHECK_FALSE(w.window.form.runHandler([&] { w.line->setCaption("よこから"); }));
    CHECK(w.line->caption() == "はじめ");
    CHECK(w.peer().announced.empty());

    // A handler that throws behind the box does not run: no second box.
    CHECK_FALSE(w.window.form.runHandler([] { throw std::runtime_error("second"); }));
    // Nor does the window forward a box of its own while one is up.
    w.window.form.showErrorBox({"third", "", ""});
    // Only the first box reached the peer; "second" and "third" never did.
    REQUIRE(w.peer().boxes.size() == 1);
    CHECK(w.peer().boxes[0].report.message == "first");

    // Closing the box lifts the refusal: the next press makes runs 2, announces "つづき" and opens no
    // new box.
    w.peer().closeBox();
    CHECK_FALSE(w.window.form.errorBoxShowing());
    w.button->press();
    CHECK(w.runs == 2);
    CHECK(w.line->caption() == "つづき");
    CHECK(w.peer().announced == std::vector<std::string>{"つづき"});
    CHECK(w.peer().boxes.size() == 1);
}

TEST_CASE("every size change is put to the resize query, and a refused or failed one keeps the size")
{
    // Asked keeps what the last canResize call received, and how many calls there were.
    struct Asked
    {
        Object* sender = nullptr;
        int width = 0;
        int height = 0;
        int times = 0;
    };
    Pressable w;
    Form& form = w.window.form;
    // The form starts at 300 by 200, which later subcases propose as "the size it has".
    CHECK(form.clientSize() == Size{300, 200});

    SUBCASE("without a query every size is allowed")
    {
        CHECK(form.allowsResize(400, 300));
    }
    SUBCASE("the query hears the sender and the proposed size, and decides")
    {
        // asked is fresh on each pass, so times counts calls for that pass only, and allowsResize
        // returns the query's answer.
        for (const bool allow : {true, false}) {
            Asked asked;
            form.canResize = [&](Object* sender, int& width, int& height, bool& allowed) {
                asked = {sender, width, height, asked.times + 1};
                allowed = allow;
            };
            CHECK(form.allowsResize(400, 300) == allow);
            CHECK(asked.times == 1);
            // The sender is the form itself, and width and height arrive as proposed, 400 and 300.
            CHECK(asked.sender == &form);
            CHECK(asked.width == 400);
            CHECK(asked.height == 300);
        }
        CHECK(w.peer().boxes.empty());
        // A query is no press: it says nothing when it changed nothing.
        CHECK(w.peer().announced.empty());
    }
    SUBCASE("the size it has is allowed without asking")
    {
        int times = 0;
        form.canResize = [&](Object*, int&, int&, bool& allowed) {
            ++times;
            allowed = false;
        };
        // Proposing 300 by 200, the current size, returns true without calling a query that would
        // refuse.
        CHECK(form.allowsResize(300, 200));
        CHECK(times == 0);
    }
    SUBCASE("a query that throws keeps the size and shows the box")
    {
        // A throwing query makes allowsResize return false and opens one box with its what() text.
        form.canResize = [](Object*, int&, int&, bool&) { throw std::runtime_error("query failed"); };
        CHECK_FALSE(form.allowsResize(400, 300));
        REQUIRE(w.peer().boxes.size() == 1);
        CHECK(w.peer().boxes[0].report.message == "query failed");
    }
    SUBCASE("behind the box the query is not asked")
    {
        // A separate StaysUp window keeps its box up after runHandler throws, so the query is
        // skipped until closeBox; then it is asked once and, leaving allowed untouched, lets 400
        // by 300 through.
        FakeWindow up(FakePeer::Box::StaysUp);
        int times = 0;
        up.form.canResize = [&](Object*, int&, int&, bool&) { ++times; };
        up.form.runHandler([] { throw std::runtime_error("x"); });
        CHECK_FALSE(up.form.allowsResize(400, 300));
        CHECK(times == 0);
        up.peer->closeBox();
        CHECK(up.form.allowsResize(400, 300));
        CHECK(times == 1);
    }
}
