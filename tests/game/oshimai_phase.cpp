// The oshimai phase: twenty despairing presses, then resignation.
#include "expected/Expected.h"
#include "support/GameFixture.h"

#include <doctest.h>

namespace {

// A game at the oshimai choice, as story step 29 leaves it.
void reachOshimai(Game& game)
{
    // Starts from the title click so that the form holds a started game before the lines below
    // overwrite its counters and moods.
    game.clickTitle();
    TForm1& form = *game.form;
    // Every mood starts at 1, so each row's expected mood is 1 plus what its despair line adds:
    // draw 3 gives {-1, 1, 1, -2}, that is -2, 0, 0 and -3.
    form.st1 = form.st2 = form.st3 = form.st4 = 1;
    // The phase counter starts at 1, as the first despairing press expects; each press then adds
    // one, which the decay test checks as press + 1.
    form.oshimaisinkou = 1;
    // ZikanHyouji runs after the week is set, so the Day label shows week 5, the caption the decay
    // test starts from.
    form.week = 5;
    form.ZikanHyouji();
    // Step 29 is the story step that opens the oshimai choice; the Com1 click plays it and leaves
    // scene 4.
    form.sinkou = 29;
    game.click(form.Com1);
}

// Counts text lines as one more than the CR LF pairs: "a\r\nb" gives 2, an empty string 1, and a
// lone LF adds nothing.
int textLines(const std::string& text)
{
    int lines = 1;
    // The search resumes two characters past each match, so a pair is never counted twice.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

} // namespace

// Every draw is tried with each of the three buttons, because in scene 4 all three buttons must do
// the same thing.
TEST_CASE("the line of despair follows the draw")
{
    struct Row
    {
        int draw;
        std::array<int, 4> moods; // st1..st4 after the press, from 1 each
        int textLines;
    };
    // The amounts subtracted, as the game's design gives them.
    const Row rows[] = {
        {0, {0, -1, 1, 1}, 1},   {1, {1, -2, -1, 1}, 1}, {2, {1, 1, -1, 0}, 1},  {3, {-1, 1, 1, -2}, 1},
        {4, {-2, 1, 0, 1}, 1},   {5, {1, 0, 1, -1}, 1},  {6, {-1, 0, -2, 1}, 2}, {7, {1, -1, 0, 0}, 1},
        {8, {-2, 0, 1, -1}, 1},  {9, {-1, 0, -1, 0}, 2},
    };
    // Each of the ten draws gets three subcases, one per button: thirty in all, each on a fresh
    // game.
    for (const Row& row : rows) {
        for (int button = 1; button <= 3; ++button) {
            SUBCASE(("r=" + std::to_string(row.draw) + " Com" + std::to_string(button)).c_str())
            {
                Game game;
                TForm1& form = *game.form;
                reachOshimai(game);
                REQUIRE(form.scene == 4);
                // The log is cleared after the setup, so it holds only what this one press does.
                game.random->clearLog();
                // Only one draw is scripted: a second draw during the press would not get the
                // row's value.
                game.random->script({row.draw});
                game.click(game.button(button));

                CHECK(game.message() == expected::despairLine(row.draw));
                CHECK(textLines(game.message()) == row.textLines);
                CHECK(game.moods() == row.moods);
                for (int label = 1; label <= 4; ++label)
                    CHECK(game.moodTexts()[label - 1]
                          == expected::moodPrefix(label) + std::to_string(row.moods[label - 1]));
                // The press reseeds twice, then makes a single draw among ten, one for each
                // despair line, and that draw picks the line.
                CHECK(game.random->log()
                      == std::vector<std::string>{"reseed", "reseed", "draw 10 -> " + std::to_string(row.draw)});
                // One despairing press moves the phase counter from 1 to 2 and the scene from 4 to
                // 5, where only Next is shown.
                CHECK(form.oshimaisinkou == 2);
                CHECK(form.scene == 5);
                CHECK(game.visibleButtons() == std::vector<PushButton*>{form.Com1});
                CHECK(form.Com1->caption() == expected::text::next);

                // Next in scene 5 returns to scene 4, with the oshimai message and three buttons
                // that share one caption.
                game.click(form.Com1);
                CHECK(form.scene == 4);
                CHECK(game.message() == expected::text::oshimaiMessage);
                CHECK(game.visibleCaptions() == std::vector<std::string>(3, expected::text::oshimaiCaption));
            }
        }
    }
}

// Clicks twenty despairing presses, each followed by Next, and checks that the Day label changes
// only at the listed counter values.
TEST_CASE("the week decays at the set presses")
{
    Game game;
    TForm1& form = *game.form;
    reachOshimai(game);
    // The phase counter's values at which a week passes, and the week it shows.
    const std::pair<int, int> decay[] = {{5, 6}, {12, 7}, {18, 8}};
    // The caption is the running expectation; it is updated only when a decay point is reached.
    std::string day = form.Day->caption();
    CHECK(day == expected::weekText(5));
    for (int press = 1; press <= 20; ++press) {
        CAPTURE(press);
        // press % 3 + 1 cycles the buttons 2, 3, 1, so each button takes a turn.
        game.click(game.button(press % 3 + 1));
        CHECK(form.oshimaisinkou == press + 1);
        CHECK(form.Day->caption() == day); // the label lags one click
        game.click(form.Com1);
        // When Next leaves the counter at 5, 12 or 18, the label shows week 6, 7 or 8; for
        // example, press 4 takes the counter to 5, and its Next shows week 6.
        for (const auto& [count, week] : decay) {
            if (form.oshimaisinkou == count)
                day = expected::weekText(week);
        }
        CHECK(form.Day->caption() == day);
    }
    // After the last decay point at 18, the week stays at 8 through press 20.
    CHECK(form.week == 8);
    CHECK(form.Day->caption() == expected::weekText(8));
}

// Twenty scripted despair draws bring the counter to 21, where a press resigns without a draw and
// changes neither the moods nor the picture.
TEST_CASE("the twenty-first press resigns, with the mood values the twenty draws leave")
{
    struct Row
    {
        const char* name;
        std::vector<int> draws;
        std::array<int, 4> moods; // after the twentieth despairing press, from 1 each
    };
    // Worked out by hand from the amounts of the ten lines.
    const Row rows[] = {
        {"each line twice, in order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {-25, -21, -21, -19}},
        {"line 9 each time: the deepest fall, -116 in all", std::vector<int>(20, 9), {-39, -19, -39, -19}},
        {"line 2 each time: the gentlest, -56 in all", std::vector<int>(20, 2), {1, 1, -39, -19}},
        {"line 3 each time: the lowest value, -59", std::vector<int>(20, 3), {-39, 1, 1, -59}},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            PlayFolder folder;
            Game game;
            TForm1& form = *game.form;
            reachOshimai(game);
            // All twenty draws are scripted up front, one per despairing press, and the check
            // below confirms that exactly twenty were taken.
            game.random->script(row.draws);
            for (int press = 1; press <= 20; ++press) {
                // (press + 1) % 3 + 1 cycles the buttons 3, 1, 2.
                game.click(game.button((press + 1) % 3 + 1));
                game.click(form.Com1);
            }
            CHECK(game.random->scriptedLeft() == 0);
            // Twenty presses from 1 leave the counter at 21, the value at which the next press
            // resigns.
            CHECK(form.oshimaisinkou == 21);
            CHECK(game.moods() == row.moods);
            const auto moodTexts = game.moodTexts();
            for (int label = 1; label <= 4; ++label)
                CHECK(moodTexts[label - 1] == expected::moodPrefix(label) + std::to_string(row.moods[label - 1]));
            // The picture is kept, so the check after resignation can show that resigning leaves
            // it in place.
            const SharedPicture picture = form.Image1->picture();

            game.random->clearLog();
            // Com3 is pressed here, but in this phase the three buttons act alike.
            game.click(form.Com3);
            CHECK(game.message() == expected::text::resignation);
            CHECK(game.random->log() == std::vector<std::string>{"reseed"}); // no draw
            CHECK(game.moods() == row.moods);
            CHECK(game.moodTexts() == moodTexts);
            CHECK(form.oshimaisinkou == 21);
            CHECK(form.scene == 1);
            CHECK(game.visibleButtons() == std::vector<PushButton*>{form.Com1});
            CHECK(form.Com1->caption() == expected::text::next);
            CHECK(form.Image1->picture() == picture);

            // The Next after resignation plays story step 30, which loads the blank picture.
            game.click(form.Com1);
            CHECK(form.sinkou == 31); // story step 30 played
            CHECK(game.message() == expected::storyLine(30));
            CHECK(samePicture(*form.Image1->picture(), pictureFile("blank.png")));
        }
    }
}

TEST_CASE("negative mood values show their sign")
{
    Game game;
    TForm1& form = *game.form;
    reachOshimai(game);
    for (int press = 0; press < 3; ++press) {
        // One draw is scripted per round, just before its despairing press, which is the first of
        // the two Com1 clicks.
        game.random->script({3});
        game.click(form.Com1);
        game.click(form.Com1);
    }
    CHECK(form.st1 == 1 - 6);
    CHECK(form.st4 == 1 - 9);
    CHECK(form.Status1->caption() == std::string(expected::moodPrefix(1)) + "-5");
    CHECK(form.Status4->caption() == std::string(expected::moodPrefix(4)) + "-8");
}
