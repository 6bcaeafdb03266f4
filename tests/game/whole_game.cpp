// Whole play-throughs through the real window, with clicks on the visible
// buttons and fixed draws: every click against the timeline of a game, and
// the mood values exactly as the draws leave them.
#include "expected/Expected.h"
#include "core/Announcer.h"
#include "support/GameFixture.h"

#include <doctest.h>

#include <string_view>

namespace {

// One play-through to check: which button each activity and despair click presses, the draws the
// game is scripted to take, and the four mood values expected after the fourth activity and after
// the twentieth despair click.
struct PlayRow
{
    const char* name;
    int activityButtons[4];
    int pictureDraws[4];
    // Passed with the activity's button to expected::reactionLine to pick the line the message
    // should show.
    int reactionDraws[4];
    std::vector<int> despairDraws; // twenty
    int oshimaiButton;             // 1 to 3; 0: the three in turn
    std::array<int, 4> afterActivities;
    std::array<int, 4> afterPhase;
};

const char* const heroines[] = {"poko1.png", "poko2.png", "poko3.png"};

// Appends the ten draws to a copy of themselves, so {0, …, 9} gives the twenty draws 0 to 9, then
// 0 to 9 again, as despairDraws needs.
std::vector<int> twice(std::vector<int> ten)
{
    std::vector<int> both = ten;
    both.insert(both.end(), ten.begin(), ten.end());
    return both;
}

// What the message shows after a click of the timeline.
std::string messageAfter(const expected::Click& click, int activityButton, int reactionDraw, int despairDraw)
{
    using K = expected::ClickKind;
    // Story, collapse and end clicks show the story line of the click's step; activity and despair
    // clicks show a line that depends on the button and the draw, so those are passed in.
    switch (click.kind) {
    case K::title:
        return expected::controlRow("Message").caption;
    case K::story:
    case K::collapse:
    case K::end:
        return expected::storyLine(click.step);
    case K::choice:
        return expected::text::choiceMessage;
    case K::activity:
        return expected::reactionLine(activityButton, reactionDraw);
    case K::nextWeek:
        return expected::text::nextWeek;
    case K::oshimai:
        return expected::text::oshimaiMessage;
    case K::despair:
        return expected::despairLine(despairDraw);
    case K::resignation:
        return expected::text::resignation;
    }
    // Reached only for a kind that no case lists; "?" then fails the message check instead of
    // going unnoticed.
    return "?";
}

// The captions a click leaves visible: the three choices, three of the same oshimai caption, none
// at the end, or else the single next button.
std::vector<std::string> captionsAfter(const expected::Click& click)
{
    using K = expected::ClickKind;
    switch (click.kind) {
    case K::choice:
        return {expected::choiceCaption(1), expected::choiceCaption(2), expected::choiceCaption(3)};
    case K::oshimai:
        return std::vector<std::string>(3, expected::text::oshimaiCaption);
    case K::end:
        return {};
    default:
        return {expected::text::next};
    }
}

} // namespace

TEST_CASE("a whole game takes 92 clicks, as the timeline has them")
{
    // Worked out by hand from the amounts of the activities and of the lines
    // of despair; the mood values start at 30 and fall to 1 at step 22.
    const PlayRow rows[] = {
        {"Com1 at every choice, every draw 0", {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0},
         std::vector<int>(20, 0), 1, {110, 70, 30, 30}, {-19, -39, 1, 1}},
        {"every activity and heroine, every line of despair twice", {2, 3, 1, 2}, {0, 1, 2, 1}, {1, 3, 2, 0},
         twice({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 0, {75, 96, 125, 152}, {-25, -21, -21, -19}},
        {"the most happiness, then the lowest value", {3, 3, 3, 3}, {2, 2, 2, 2}, {3, 3, 3, 3},
         std::vector<int>(20, 3), 3, {30, 30, 86, 518}, {-39, 1, 1, -59}},
        {"the deepest fall", {1, 2, 3, 1}, {1, 0, 2, 0}, {3, 2, 1, 0}, std::vector<int>(20, 9), 2,
         {118, 67, 123, 72}, {-39, -19, -39, -19}},
        {"the most fun", {1, 1, 1, 1}, {2, 1, 0, 2}, {3, 3, 3, 3}, twice({8, 7, 6, 5, 4, 3, 2, 1, 0, 9}), 0,
         {302, 66, 30, 30}, {-25, -21, -21, -19}},
        {"the most positivity, then the gentlest fall", {2, 2, 2, 2}, {1, 1, 1, 1}, {2, 2, 2, 2},
         std::vector<int>(20, 2), 1, {30, 102, 350, 30}, {1, 1, -39, -19}},
    };
    for (const PlayRow& row : rows) {
        SUBCASE(row.name)
        {
            REQUIRE(row.despairDraws.size() == 20);
            PlayFolder folder;
            Game game;
            TForm1& form = *game.form;
            Listener listener(form);
            // Every draw of the game is scripted, in the order the game takes
            // them; one more would be a fault.
            std::vector<int> draws;
            // Each activity takes its picture draw, then its reaction draw, and the twenty despair
            // draws follow. For the first row that is eight zeros, then twenty zeros: 28 draws in
            // all.
            for (int i = 0; i < 4; ++i) {
                draws.push_back(row.pictureDraws[i]);
                draws.push_back(row.reactionDraws[i]);
            }
            draws.insert(draws.end(), row.despairDraws.begin(), row.despairDraws.end());
            game.random->script(draws);
            game.random->cycleWhenEmpty(false);
            game.random->clearLog();

            int activities = 0;
            int despairs = 0;
            std::array<int, 4> afterActivities{};
            std::array<int, 4> afterPhase{};
            for (const expected::Click& click : expected::timeline) {
                CAPTURE(click.number);
                // Kept so that a click whose timeline entry names no picture can be checked to
                // leave the very same picture in place.
                const SharedPicture pictureBefore = form.Image1->picture();
                using K = expected::ClickKind;
                // Story, choice and next-week clicks press the first button; only activity and
                // despair clicks choose another.
                int button = 1;
                if (click.kind == K::title)
                    game.clickTitle();
                else {
                    if (click.kind == K::activity)
                        button = row.activityButtons[activities];
                    else if (click.kind == K::despair || click.kind == K::resignation)
                        button = row.oshimaiButton ? row.oshimaiButton : despairs % 3 + 1;
                    // Stops this subcase, instead of clicking a button the player could not see.
                    REQUIRE(game.button(button)->isVisible());
                    game.click(game.button(button));
                }

                CHECK(form.scene == click.scene);
                CHECK(form.Day->caption() == click.day);
                CHECK(game.visibleCaptions() == captionsAfter(click));
                // After a click of step n, sinkou stands at n + 1; clicks with no step are not
                // checked this way.
                if (click.step > 0)
                    CHECK(form.sinkou == click.step + 1);
                // -1 marks a draw that this kind of click does not use; messageAfter reads only
                // the draw that belongs to the click's kind.
                const int reaction = click.kind == K::activity ? row.reactionDraws[activities] : -1;
                const int despair = click.kind == K::despair ? row.despairDraws[despairs] : -1;
                CHECK(game.message() == messageAfter(click, button, reaction, despair));

                const std::string_view picture = click.picture;
                if (picture.empty()) {
                    CHECK(form.Image1->picture() == pictureBefore);
                } else if (click.kind == K::activity) {
                    // The picture must be the heroine this activity drew, and the timeline must
                    // allow that file at this click.
                    const char* drawn = heroines[row.pictureDraws[activities]];
                    CHECK(expected::mayLoad(click, drawn));
                    CHECK(samePicture(*form.Image1->picture(), pictureFile(drawn)));
                } else {
                    CHECK(samePicture(*form.Image1->picture(), pictureFile(std::string(picture))));
                }

                // One announcement a click, each saying something new.
                CHECK(listener.heard().size() == std::size_t(click.number));
                // Guards back(), since before the first click nothing has been heard.
                if (!listener.heard().empty()) {
                    CHECK(listener.heard().back() != Announcer::nothingNew);
                    CHECK(listener.delivered().back() == listener.heard().back());
                }

                // The count goes up after the checks, so the values read above were this click's.
                // The moods are taken as the fourth activity leaves them.
                if (click.kind == K::activity && ++activities == 4)
                    afterActivities = game.moods();
                // The collapse sets every mood to 1, whatever the activities raised them to.
                if (click.kind == K::collapse)
                    CHECK(game.moods() == std::array<int, 4>{1, 1, 1, 1});
                if (click.kind == K::despair && ++despairs == 20)
                    afterPhase = game.moods();
            }

            CHECK(activities == 4);
            CHECK(despairs == 20);
            CHECK(afterActivities == row.afterActivities);
            CHECK(afterPhase == row.afterPhase);
            CHECK(game.moods() == row.afterPhase); // kept to the end
            CHECK(game.random->scriptedLeft() == 0);
            // One reseed a press, and one more before each picture and despair draw.
            CHECK(game.random->reseeds() == 91 + 4 + 20);
            CHECK(form.sinkou == 43);
            CHECK(form.oshimaisinkou == 21);
            CHECK(form.week == 8);
            CHECK(form.scene == 6);
            CHECK(game.visibleButtons().empty());
            CHECK(game.message().empty());
            CHECK(form.Day->caption() == expected::weekText(8));
            CHECK(samePicture(*form.Image1->picture(), pictureFile("end.png")));
        }
    }
}
