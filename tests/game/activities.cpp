// The weekly activities: picture, reaction, mood values, a week passes.
#include "expected/Expected.h"
#include "support/GameFixture.h"

#include <doctest.h>

namespace {

// What each activity raises, as the game's design gives it: the two mood
// values (0-based, the left one first) and the amounts of each reaction.
struct ActivityRow
{
    const char* name;
    int button;
    int first;
    int amounts[4][2];
};

constexpr ActivityRow activities[] = {
    {"たのしむ", 1, 0, {{20, 10}, {32, 25}, {45, 12}, {68, 9}}},
    {"エンジョイ", 2, 1, {{16, 30}, {38, 51}, {18, 80}, {38, 23}}},
    {"のんきにすごす", 3, 2, {{1, 10}, {13, 42}, {8, 64}, {14, 122}}},
};

const char* const heroines[] = {"poko1.png", "poko2.png", "poko3.png"};

} // namespace

TEST_CASE("the reaction follows the draw")
{
    for (const ActivityRow& activity : activities) {
        for (int draw = 0; draw < 4; ++draw) {
            SUBCASE((std::string(activity.name) + " r=" + std::to_string(draw)).c_str())
            {
                std::array<int, 4> moods{30, 30, 30, 30};
                moods[activity.first] += activity.amounts[draw][0];
                moods[activity.first + 1] += activity.amounts[draw][1];

                StartedGame game;
                TForm1& form = *game.form;
                form.Koudoustart();
                CHECK(game.button(activity.button)->caption() == expected::choiceCaption(activity.button));
                game.random->clearLog();
                game.random->script({2, draw});
                game.click(game.button(activity.button));

                CHECK(game.message() == expected::reactionLine(activity.button, draw));
                CHECK(game.moods() == moods);
                // The handler's reseed, then PokoImageChange's; the reaction
                // follows the picture draw without a reseed of its own.
                CHECK(game.random->log()
                      == std::vector<std::string>{"reseed", "reseed", "draw 3 -> 2",
                                                  "draw 4 -> " + std::to_string(draw)});
                CHECK(samePicture(*form.Image1->picture(), pictureFile("poko3.png")));
                // All four labels are rewritten, a week passes, only つぎへ is left.
                for (int label = 1; label <= 4; ++label)
                    CHECK(game.moodTexts()[label - 1]
                          == expected::moodPrefix(label) + std::to_string(moods[label - 1]));
                CHECK(form.week == 2);
                CHECK(form.scene == 3);
                CHECK(form.Day->caption() == expected::weekText(1));
                CHECK(game.visibleButtons() == std::vector<PushButton*>{form.Com1});
                CHECK(form.Com1->caption() == expected::text::next);
            }
        }
    }
}

TEST_CASE("the picture draw picks the heroine")
{
    for (int draw = 0; draw < 3; ++draw) {
        SUBCASE(heroines[draw])
        {
            PlayFolder folder;
            Game game;
            game.random->script({draw});
            game.random->clearLog();
            game.form->PokoImageChange();
            CHECK(game.random->log() == std::vector<std::string>{"reseed", "draw 3 -> " + std::to_string(draw)});
            CHECK(samePicture(*game.form->Image1->picture(), pictureFile(heroines[draw])));
            CHECK(game.form->Image1->description() == pictureFile(heroines[draw]).description);
        }
    }
}

TEST_CASE("four activities add up exactly")
{
    struct Row
    {
        const char* name;
        int buttons[4];
        int draw;
        std::array<int, 4> moods;
    };
    // Worked out by hand from the amounts above; each starts at 30.
    const Row rows[] = {
        {"たのしむ x4, r=0", {1, 1, 1, 1}, 0, {110, 70, 30, 30}},
        {"たのしむ x4, r=1", {1, 1, 1, 1}, 1, {158, 130, 30, 30}},
        {"たのしむ x4, r=2", {1, 1, 1, 1}, 2, {210, 78, 30, 30}},
        {"たのしむ x4, r=3: the most fun", {1, 1, 1, 1}, 3, {302, 66, 30, 30}},
        {"エンジョイ x4, r=0", {2, 2, 2, 2}, 0, {30, 94, 150, 30}},
        {"エンジョイ x4, r=1", {2, 2, 2, 2}, 1, {30, 182, 234, 30}},
        {"エンジョイ x4, r=2", {2, 2, 2, 2}, 2, {30, 102, 350, 30}},
        {"エンジョイ x4, r=3", {2, 2, 2, 2}, 3, {30, 182, 122, 30}},
        {"のんき x4, r=0", {3, 3, 3, 3}, 0, {30, 30, 34, 70}},
        {"のんき x4, r=1", {3, 3, 3, 3}, 1, {30, 30, 82, 198}},
        {"のんき x4, r=2", {3, 3, 3, 3}, 2, {30, 30, 62, 286}},
        {"のんき x4, r=3: the most happiness", {3, 3, 3, 3}, 3, {30, 30, 86, 518}},
        {"mixed, r=3", {1, 2, 3, 2}, 3, {98, 115, 90, 152}},
        {"mixed, r=0", {3, 1, 2, 1}, 0, {70, 66, 61, 40}},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            StartedGame game;
            TForm1& form = *game.form;
            for (int button : row.buttons) {
                for (int presses = 0; form.scene != 2 && presses < 50; ++presses)
                    game.click(form.Com1); // on to the next choice
                REQUIRE(form.scene == 2);
                game.random->script({0, row.draw});
                game.click(game.button(button));
                game.click(form.Com1);
            }
            CHECK(form.week == 5);
            CHECK(form.Day->caption() == expected::weekText(5));
            CHECK(game.moods() == row.moods);
        }
    }
}

// Without its pictures the activity stops at the picture: no line, no mood,
// no week, and the choice stays open.
TEST_CASE("an activity whose picture fails changes nothing after the picture")
{
    StartedGame game(false);
    TForm1& form = *game.form;
    form.Koudoustart();
    const auto before = game.snapshot();
    game.random->script({1, 2});
    game.click(form.Com2);
    const auto boxes = game.takeErrorBoxes();
    REQUIRE(boxes.size() == 1);
    CHECK(boxes[0].text.find("poko2.png") != std::string::npos);
    CHECK(game.snapshot() == before);
    CHECK(form.scene == 2);
    CHECK(game.visibleButtons().size() == 3);

    // Once the pictures are back, the same press plays the activity.
    game.folder.copyFiles();
    game.random->script({1, 2});
    game.click(form.Com2);
    CHECK(game.message() == expected::reactionLine(2, 2));
    CHECK(game.moods() == std::array<int, 4>{30, 48, 110, 30});
    CHECK(samePicture(*form.Image1->picture(), pictureFile("poko2.png")));
    CHECK(form.scene == 3);
}
