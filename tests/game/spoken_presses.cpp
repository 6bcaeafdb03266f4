// What a screen reader is told after each press: one notification with what
// the player now sees changed, in reading order. The wording is the game's,
// the same on every platform; the platform only delivers it.
#include "core/Announcer.h"
#include "support/GameFixture.h"
#include "png/Png.h"

#include <doctest.h>

namespace {

// 0 is the title picture, 1 to 3 the buttons.
void press(const Game& game, int control)
{
    const TForm1& form = *game.form;
    const Control* const controls[] = {form.Title, form.Com1, form.Com2, form.Com3};
    game.click(controls[control]);
}

} // namespace

TEST_CASE("a line is read with a pause at each of its breaks")
{
    struct Row
    {
        const char* name;
        const char* text;
        const char* spoken;
    };
    const Row rows[] = {
        {"one line", "今日から！", "今日から！"},
        {"empty", "", ""},
        {"break after no pause", "ために\r\nあせらない", "ために、あせらない"},
        {"break after a comma", "つなげて、\r\nずーっと", "つなげて、 ずーっと"},
        {"three lines", "とたん、\r\nなくなっちゃった……\r\nどうして", "とたん、 なくなっちゃった…… どうして"},
        {"LF alone is no break", "a\nb", "a\nb"},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            CHECK(spokenLines(row.text) == row.spoken);
        }
    }
}

// Each row: the story step the title click is followed by (0: the title is
// still up), the presses made then (buttons 1 to 3), the fields set after
// them (-1: left alone), the draws of the press under test, the control it
// presses (0 is the title), and the one notification that must follow.
TEST_CASE("each press is announced once, with what it changed")
{
    struct Row
    {
        const char* name;
        int start;
        std::vector<int> before;
        int scene;
        int week;
        int oshimaisinkou;
        int moods;
        std::vector<int> draws;
        int control;
        const char* heard;
    };
    const std::vector<int> none;
    const Row rows[] = {
        {"title click: the whole screen appears", 0, none, -1, -1, -1, -1, none, 0,
         "笑顔で手をふるポコ。4月第1週。わたし、ポコ！ たのしさ 30、げんきど 30、まえむき 30、ハッピー 30"},
        {"story line", 1, none, -1, -1, -1, -1, none, 1, "今日から、楽しい高校生活のはじまり！"},
        {"two text lines, the first without a pause", 38, none, -1, -1, -1, -1, none, 1,
         "もう、人生を充実させるために、あせらなくてもいいんだ……"},
        {"three text lines", 23, none, -1, -1, -1, -1, none, 1,
         "5月になったとたん、 なにもやる気がなくなっちゃった…… どうしてなのーっ！？"},
        {"activity choice opens", 5, none, -1, -1, -1, -1, none, 1,
         "どうしようかな？ たのしむ、エンジョイ、のんきにすごす"},
        // Picture 2 of 3, reaction 1 of 4 of エンジョイ: +16 and +30.
        {"activity: picture, reaction, all four moods", 5, {1}, -1, -1, -1, -1, {1, 0}, 2,
         "こぶしをにぎって元気いっぱいのポコ。めちゃくちゃエンジョイしてる！ たのしさ 30、げんきど 46、まえむき 60、ハッピー "
         "30"},
        // After that activity the same heroine is drawn again: nothing to say
        // about the picture. たのしむ, reaction 4 of 4: +68 and +9.
        {"activity showing the picture already there", 5, {1, 2}, 2, -1, -1, -1, {1, 3}, 1,
         "テンション、上がってきたー！ たのしさ 98、げんきど 55、まえむき 60、ハッピー 30"},
        {"next week", 1, none, 3, 2, -1, -1, none, 1, "4月第2週。～翌週～"},
        {"collapse", 22, none, -1, -1, -1, 62, none, 1,
         "ショックを受けて、へなへなと倒れこむポコ。ぎゃあああああああああああーっ！！？？ たのしさ 1、げんきど 1、まえむき "
         "1、ハッピー 1"},
        {"oshimai choice opens", 29, none, -1, -1, -1, -1, none, 1, "あびび……？ おしまい、おしまい、おしまい"},
        // Despair line 7 of 10: -2, -1, -3 from 1 each. The choice closing is
        // not worth a word.
        {"despair with negative moods", 29, {1}, -1, -1, 1, 1, {6}, 3,
         "わたしの人生なんて、最初から無価値だった…… 今までの楽しさは、狂った幻覚だったんだ…… たのしさ -1、げんきど "
         "0、まえむき -2、ハッピー 1"},
        {"week decaying", 1, none, 5, 6, -1, -1, none, 1, "5月第?週。あびび……？ おしまい、おしまい、おしまい"},
        {"resignation", 29, {1}, -1, -1, 21, -1, none, 2, "もういいや……ぜんぶ、完全におしまいにしちゃおう。"},
        {"new picture and a line", 30, none, -1, -1, -1, -1, none, 1,
         "だれもいないポコの部屋。『人の子よ……わたしの声が聞こえますか……』"},
        {"the end: the picture, the message gone", 42, none, -1, -1, -1, -1, none, 1,
         "光につつまれた空を見上げるポコのうしろ姿"},
        {"a press that shows nothing new", 43, none, -1, -1, -1, -1, none, 1, "変化なし"},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            PlayFolder folder;
            Game game;
            TForm1& form = *game.form;
            Listener listener(form);
            if (row.start > 0) {
                game.clickTitle();
                form.sinkou = row.start;
            }
            // An activity among the presses before gets picture 2 and reaction 1.
            game.random->script({1, 0});
            for (int earlier : row.before)
                press(game, earlier);
            CHECK(listener.heard().size() == row.before.size() + (row.start > 0 ? 1 : 0));

            if (row.scene > 0)
                form.scene = row.scene;
            if (row.week > 0)
                form.week = row.week;
            if (row.oshimaisinkou > 0)
                form.oshimaisinkou = row.oshimaisinkou;
            if (row.moods >= 0)
                form.st1 = form.st2 = form.st3 = form.st4 = row.moods;
            game.random->script(row.draws);
            listener.clear();

            press(game, row.control);
            CHECK(listener.heard() == std::vector<std::string>{row.heard});
            CHECK(listener.delivered() == std::vector<std::string>{row.heard});
            CHECK(form.announcer()->lastAnnouncement() == row.heard);
        }
    }
}

// A failed step's error box is all the player is told; once the picture is
// back, the same press tells exactly what it shows.
TEST_CASE("a failed picture load says nothing but its error box")
{
    struct Row
    {
        const char* name;
        int start;
        std::vector<int> before;
        int control;
        const char* heardOnceBack;
    };
    const Row rows[] = {
        {"activity", 5, {1}, 2,
         "目をかがやかせて大よろこびのポコ。めちゃくちゃエンジョイしてる！ たのしさ 30、げんきど 46、まえむき 60、ハッピー 30"},
        {"collapse, which moved the message before failing", 22, {}, 1,
         "ショックを受けて、へなへなと倒れこむポコ。ぎゃあああああああああああーっ！！？？ たのしさ 1、げんきど 1、まえむき "
         "1、ハッピー 1"},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            PlayFolder folder(false);
            Game game;
            TForm1& form = *game.form;
            Listener listener(form);
            game.clickTitle();
            form.sinkou = row.start;
            for (int earlier : row.before)
                press(game, earlier);
            listener.clear();
            game.random->script({0, 0});
            press(game, row.control);
            CHECK(game.takeErrorBoxes().size() == 1);
            CHECK(listener.heard().empty());

            // Picture 1 of 3 and reaction 1 of 4 for the activity.
            folder.copyFiles();
            game.random->script({0, 0});
            press(game, row.control);
            CHECK(listener.heard() == std::vector<std::string>{row.heardOnceBack});
            CHECK(listener.delivered() == std::vector<std::string>{row.heardOnceBack});
        }
    }
}

// A picture's description comes from outside: a screen reader is given it
// without the characters that would garble or cut short what it reads.
TEST_CASE("a picture's description reaches the screen reader without controls")
{
    struct Row
    {
        const char* name;
        std::string description;
        const char* heard;
    };
    const Row rows[] = {
        {"bidirectional controls, an open isolate, line breaks, controls, NUL and the byte-order mark",
         std::string("\u202Eポコ\u2066\n2行目\r\n\u2028J\x07\x1B") + '\0' + "K\uFEFF",
         "ポコ 2行目  JK。めちゃくちゃエンジョイしてる！ たのしさ 30、げんきど 46、まえむき 60、ハッピー 30"},
        {"C1 controls", "a\u0085b\u009Bc",
         "a bc。めちゃくちゃエンジョイしてる！ たのしさ 30、げんきど 46、まえむき 60、ハッピー 30"},
        {"nothing but controls", "\n\u202E\x01",
         "めちゃくちゃエンジョイしてる！ たのしさ 30、げんきど 46、まえむき 60、ハッピー 30"},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            StartedGame game;
            TForm1& form = *game.form;
            const std::string heroine = png::readFile(game.folder.path() / "files" / "poko2.png");
            png::writeFile(game.folder.path() / "files" / "poko2.png",
                           png::withChunkAtTheEnd(heroine, png::descriptionChunk(row.description)));
            form.sinkou = 5;
            game.click(form.Com1);
            Listener listener(form);
            // Picture 2 of 3, reaction 1 of 4 of エンジョイ.
            game.random->script({1, 0});
            game.click(form.Com2);
            CHECK(listener.heard() == std::vector<std::string>{row.heard});
            CHECK(listener.delivered() == std::vector<std::string>{row.heard});
        }
    }
}

// Only presses are announced: the refused resize is no press.
TEST_CASE("the resize query says nothing")
{
    StartedGame game;
    Listener listener(*game.form);
    CHECK_FALSE(game.form->allowsResize(600, 400));
    CHECK(listener.heard().empty());
}
