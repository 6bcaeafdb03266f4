// What each button does in each scene, and the reseeds and draws it makes.
#include "expected/Expected.h"
#include "support/GameFixture.h"

#include <doctest.h>

namespace {

// Brings a fresh game into the given scene through the game's own procedures.
void enterScene(TForm1& form, int scene)
{
    // Brings the game into each scene through the same procedures the game calls, and the test
    // confirms with REQUIRE that the wanted scene was reached.
    switch (scene) {
    // The test's started game is already in scene 1, so nothing is called.
    case 1:
        break;
    case 2:
        form.Koudoustart();
        break;
    case 3:
        form.Koudoustart();
        // ZikanKeika follows Koudoustart, as a chosen activity does, and leaves scene 3.
        form.ZikanKeika();
        break;
    case 4:
        form.Oshimaistart();
        break;
    case 5:
        form.Oshimaistart();
        // OshimaiCommand runs with the counter at 1, as on the first despairing press, and the
        // REQUIRE in the test confirms that this leaves scene 5.
        form.oshimaisinkou = 1;
        form.OshimaiCommand();
        break;
    case 6:
        // Scene 6 is set by hand: Com1 is hidden and the scene number is written, with no buttons
        // shown, as the last story step leaves them.
        form.Com1->hide();
        form.scene = 6;
        break;
    }
}

// A row gives one button pressed in one scene, with the scene, the random log and the visible
// captions that must follow.
struct PressRow
{
    const char* name;
    int scene;
    int button;
    int sceneAfter;
    // The reseeds and draws expected, in order, as the scripted random source logs them.
    std::vector<std::string> randomLog;
    const char* message; // nullptr: nothing but the seed changes
    std::vector<std::string> buttons; // visible captions after
};

} // namespace

TEST_CASE("each button in each scene does what the scene table says")
{
    using expected::text::next;
    // Every press reseeds once, even one that changes nothing else.
    const std::vector<std::string> reseedOnly{"reseed"};
    // The handler's reseed, then the picture's; the reaction draw follows it.
    const std::vector<std::string> activity{"reseed", "reseed", "draw 3 -> 0", "draw 4 -> 0"};
    // A despairing press reseeds twice and draws once among ten lines.
    const std::vector<std::string> despair{"reseed", "reseed", "draw 10 -> 0"};
    const std::vector<std::string> oneNext{next};
    // In the oshimai choice all three buttons carry the same caption.
    const std::vector<std::string> oshimai(3, expected::text::oshimaiCaption);

    // Six scenes times three buttons gives eighteen rows; scenes 1, 3 and 5 ignore Com2 and Com3,
    // and scene 6 ignores all three.
    const PressRow rows[] = {
        {"story Com1", 1, 1, 1, reseedOnly, expected::storyLine(1), oneNext},
        {"story Com2", 1, 2, 1, reseedOnly, nullptr, oneNext},
        {"story Com3", 1, 3, 1, reseedOnly, nullptr, oneNext},
        {"choice Com1", 2, 1, 3, activity, expected::reactionLine(1, 0), oneNext},
        {"choice Com2", 2, 2, 3, activity, expected::reactionLine(2, 0), oneNext},
        {"choice Com3", 2, 3, 3, activity, expected::reactionLine(3, 0), oneNext},
        {"nextweek Com1", 3, 1, 1, reseedOnly, expected::text::nextWeek, oneNext},
        {"nextweek Com2", 3, 2, 3, reseedOnly, nullptr, oneNext},
        {"nextweek Com3", 3, 3, 3, reseedOnly, nullptr, oneNext},
        {"oshimai Com1", 4, 1, 5, despair, expected::despairLine(0), oneNext},
        {"oshimai Com2", 4, 2, 5, despair, expected::despairLine(0), oneNext},
        {"oshimai Com3", 4, 3, 5, despair, expected::despairLine(0), oneNext},
        {"oshimainext Com1", 5, 1, 4, reseedOnly, expected::text::oshimaiMessage, oshimai},
        {"oshimainext Com2", 5, 2, 5, reseedOnly, nullptr, oneNext},
        {"oshimainext Com3", 5, 3, 5, reseedOnly, nullptr, oneNext},
        {"ended Com1", 6, 1, 6, reseedOnly, nullptr, {}},
        {"ended Com2", 6, 2, 6, reseedOnly, nullptr, {}},
        {"ended Com3", 6, 3, 6, reseedOnly, nullptr, {}},
    };
    for (const PressRow& row : rows) {
        SUBCASE(row.name)
        {
            // Each row gets a fresh started game, so no state carries from one subcase to the
            // next.
            StartedGame game;
            TForm1& form = *game.form;
            enterScene(form, row.scene);
            REQUIRE(form.scene == row.scene);
            // The log is cleared after enterScene, so only the press under test is checked.
            game.random->clearLog();
            game.random->script({0, 0});
            // The snapshot lets the rows with no message check that the press changed nothing but
            // the seed.
            const auto before = game.snapshot();

            // Hidden buttons cannot be clicked: call their handlers directly.
            PushButton* pressed = game.button(row.button);
            // The handler is picked by the button's number, so a hidden button still gets its own
            // handler.
            if (pressed->isVisible())
                game.click(pressed);
            else if (row.button == 1)
                form.Com1Click(pressed);
            else if (row.button == 2)
                form.Com2Click(pressed);
            else
                form.Com3Click(pressed);

            // The scene, the log and the captions are checked for every row; the message is
            // checked only where one is expected.
            CHECK(form.scene == row.sceneAfter);
            CHECK(game.random->log() == row.randomLog);
            CHECK(game.visibleCaptions() == row.buttons);
            if (row.message)
                CHECK(game.message() == row.message);
            else
                CHECK(game.snapshot() == before); // nothing but the seed changed
        }
    }
}

// Step 5 opens the choice and still advances the counter, while the activity and the next week
// that follow leave it at 6.
TEST_CASE("the story counter advances on every story step, choices included")
{
    StartedGame game;
    TForm1& form = *game.form;
    // Playing to step 4 leaves the counter at 5, the step that opens the choice.
    game.playStoryTo(4);
    CHECK(form.sinkou == 5);
    game.click(form.Com1); // step 5 opens the choice and still counts
    CHECK(form.scene == 2);
    CHECK(form.sinkou == 6);
    game.click(form.Com2);
    game.click(form.Com1);
    CHECK(form.sinkou == 6); // the choice and the next week leave it alone
    CHECK(form.scene == 1);
    CHECK(form.Day->caption() == expected::weekText(2));
}

// Steps 43 and 0 lie outside the script: a press there changes only the counter.
TEST_CASE("a step outside the script only advances the counter")
{
    StartedGame game;
    TForm1& form = *game.form;
    form.sinkou = 43;
    auto before = game.snapshot();
    form.Com1Click(form.Com1);
    // The first snapshot entry begins with the counter as "fields 43 ", and only that prefix is
    // expected to change, to "fields 44 "; both prefixes are ten characters long, so the rest of
    // the entry stays aligned.
    before[0].replace(0, std::string("fields 43 ").size(), "fields 44 ");
    CHECK(game.snapshot() == before);
    // Counter 0 is below the script and still advances, to 1.
    form.sinkou = 0;
    form.Com1Click(form.Com1);
    CHECK(form.sinkou == 1);
}

TEST_CASE("the transitions show their buttons")
{
    StartedGame game;
    TForm1& form = *game.form;
    form.Koudoustart();
    CHECK(game.message() == expected::text::choiceMessage);
    CHECK(game.visibleCaptions()
          == std::vector<std::string>{expected::choiceCaption(1), expected::choiceCaption(2),
                                      expected::choiceCaption(3)});
    CHECK(form.scene == 2);
    // An odd mood value is set first, to show that ZikanKeika rewrites the mood labels from the
    // fields.
    form.st1 = 77;
    form.ZikanKeika();
    // ZikanKeika raises the week to 2, but the Day label still shows week 1 until the next click.
    CHECK(form.week == 2);
    CHECK(form.Day->caption() == expected::weekText(1)); // changes on the next click
    CHECK(form.Status1->caption() == std::string(expected::moodPrefix(1)) + "77");
    CHECK(game.visibleButtons() == std::vector<PushButton*>{form.Com1});
    CHECK(form.Com1->caption() == expected::text::next);
    CHECK(form.scene == 3);
    form.Oshimaistart();
    CHECK(game.message() == expected::text::oshimaiMessage);
    CHECK(game.visibleCaptions() == std::vector<std::string>(3, expected::text::oshimaiCaption));
    CHECK(form.scene == 4);
}

// A fresh game has every counter at 0 and no visible button; the title click sets them, shows Com1
// and uses no randomness.
TEST_CASE("the title click starts the game with the designed screen")
{
    Game game;
    TForm1& form = *game.form;
    // The values are copied into the initializer list before the title click, so they show the
    // untouched form.
    for (int value : {form.sinkou, form.week, form.scene, form.oshimaisinkou, form.st1, form.st2, form.st3, form.st4})
        CHECK(value == 0);
    CHECK(game.visibleButtons().empty());
    game.random->clearLog();
    game.clickTitle();
    CHECK_FALSE(form.Title->isVisible());
    CHECK(game.visibleCaptions() == std::vector<std::string>{expected::controlRow("Com1").caption});
    CHECK(form.sinkou == 1);
    CHECK(form.scene == 1);
    CHECK(form.week == 1);
    CHECK(game.moods() == std::array<int, 4>{30, 30, 30, 30});
    CHECK(form.oshimaisinkou == 0);
    // The labels are not rewritten: their designed texts are the first screen.
    CHECK(form.Day->caption() == expected::controlRow("Day").caption);
    CHECK(game.message() == expected::controlRow("Message").caption);
    CHECK(form.Status4->caption() == expected::controlRow("Status4").caption);
    // The title click neither reseeds nor draws.
    CHECK(game.random->log().empty());
}
