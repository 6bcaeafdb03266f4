// The story script, step by step: the line, the picture and what follows.
#include "expected/Expected.h"
#include "support/GameFixture.h"

#include <doctest.h>

#include <string_view>

namespace {

// The picture a story step loads, as the click timeline has it; "" for none.
std::string pictureOfStep(int step)
{
    // Returns the picture of the first timeline click whose step matches, so a step listed twice
    // gets its first picture.
    for (const expected::Click& click : expected::timeline) {
        if (click.step == step)
            return click.picture;
    }
    // A step with no click in the timeline loads no picture, and the empty string says so.
    return {};
}

// The same count as in the oshimai tests: one line more than the CR LF pairs, so an empty text
// counts as 1.
int textLines(std::string_view text)
{
    int lines = 1;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

// The text lines of a line, split at CR LF.
std::vector<std::string> linesOf(const std::string& text)
{
    // Splits only at CR LF: "a\r\nb" gives {"a", "b"}, a text without a pair gives itself alone,
    // and a trailing pair gives an empty last line.
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
        lines.push_back(text.substr(from, at - from));
        // The next search starts past the pair, so the two characters never reach a line.
        from = at + 2;
    }
    lines.push_back(text.substr(from));
    return lines;
}

bool startsWith(std::string_view text, std::string_view start)
{
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal and
    // returns false.
    return text.substr(0, start.size()) == start;
}

bool endsWith(std::string_view text, std::string_view end)
{
    // The length test comes first: without it, text.size() - end.size() would wrap around and
    // substr would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

constexpr std::string_view angelOpens = "『";
constexpr std::string_view angelCloses = "』";
// The angel's second and later lines begin with this full-width space.
constexpr std::string_view ideographicSpace = "\u3000";
constexpr std::string_view friendName = "ミミ";

// The house style expected of one step's line: how many text lines it has, whether it is the
// angel's speech and whether it names the friend.
struct StepRow
{
    int step;
    int textLines;
    bool angel;        // in 『』, a second line indented by U+3000
    bool namesFriend;  // the heroine's best friend, by her name
};

// Every step that shows a line; 5, 10, 15, 21 and 29 open a choice instead.
constexpr StepRow steps[] = {
    {1, 1, false, false},  {2, 1, false, true},   {3, 2, false, false},  {4, 1, false, false},
    {6, 1, false, false},  {7, 1, false, false},  {8, 1, false, false},  {9, 1, false, false},
    {11, 1, false, false}, {12, 1, false, false}, {13, 1, false, false}, {14, 1, false, false},
    {16, 1, false, false}, {17, 1, false, false}, {18, 1, false, false}, {19, 1, false, false},
    {20, 2, false, false}, {22, 1, false, false}, {23, 3, false, false}, {24, 1, false, false},
    {25, 1, false, false}, {26, 1, false, true},  {27, 2, false, true},  {28, 1, false, false},
    {30, 1, true, false},  {31, 1, false, false}, {32, 1, true, false},  {33, 2, true, false},
    {34, 1, true, false},  {35, 2, true, false},  {36, 1, false, false}, {37, 2, false, true},
    {38, 2, false, false}, {39, 1, false, false}, {40, 1, false, false}, {41, 1, false, false},
    {42, 1, false, false},
};

} // namespace

// A started game still shows the designed message; the first Com1 shows step 1 and moves the
// counter to 2.
TEST_CASE("the first press after the title shows step 1")
{
    StartedGame game;
    CHECK(game.message() == expected::controlRow("Message").caption);
    game.click(game.form->Com1);
    CHECK(game.message() == expected::storyLine(1));
    CHECK(game.form->sinkou == 2);
}

// Each step played on its own, from the state the play-through has there.
TEST_CASE("each story step shows its line and its picture")
{
    // Each step is reached by setting the counter directly, without playing the steps before it.
    for (const StepRow& row : steps) {
        SUBCASE(("step " + std::to_string(row.step)).c_str())
        {
            StartedGame game;
            TForm1& form = *game.form;
            form.sinkou = row.step;
            // The picture before the click lets a step that loads nothing be checked as leaving
            // the shown picture in place.
            const SharedPicture before = form.Image1->picture();
            game.click(form.Com1);

            // REQUIRE stops the subcase when a listed step has no line, before the line is
            // compared.
            REQUIRE(expected::storyLine(row.step) != nullptr);
            CHECK(game.message() == expected::storyLine(row.step));
            CHECK(form.sinkou == row.step + 1);
            const std::string picture = pictureOfStep(row.step);
            // An empty name from the timeline means the step must keep the picture that was shown
            // before.
            if (picture.empty())
                CHECK(form.Image1->picture() == before);
            else
                CHECK(samePicture(*form.Image1->picture(), pictureFile(picture)));

            // The lines keep the house style, as the player reads them.
            const std::string shown = game.message();
            // Only step 42 empties the message; every other listed step shows text.
            CHECK(shown.empty() == (row.step == 42));
            // The line count is skipped for step 42, where an empty text would still count as one
            // line.
            if (row.step != 42)
                CHECK(textLines(shown) == row.textLines);
            // After the split at CR LF, any CR or LF left would be a bare break the player would
            // see.
            for (const std::string& line : linesOf(shown))
                CHECK_MESSAGE(line.find_first_of("\r\n") == std::string::npos, "a lone CR or LF in: " << shown);
            // Only the angel's lines open with 『; they must also close with 』, and every line
            // after the first must be indented.
            CHECK(startsWith(shown, angelOpens) == row.angel);
            if (row.angel) {
                CHECK(endsWith(shown, angelCloses));
                const auto lines = linesOf(shown);
                for (std::size_t i = 1; i < lines.size(); ++i)
                    CHECK(startsWith(lines[i], ideographicSpace));
            }
            // The friend's name must appear exactly in the steps marked for it.
            CHECK((shown.find(friendName) != std::string::npos) == row.namesFriend);
        }
    }
}

// At steps 5, 10, 15 and 21 the activity choice opens, and at 29 the oshimai choice; none of them
// loads a picture or shows a story line.
TEST_CASE("the choices open at their steps")
{
    struct Row
    {
        int step;
        int scene;
        const char* message;
        const char* caption;
    };
    const Row rows[] = {
        {5, 2, expected::text::choiceMessage, expected::choiceCaption(1)},
        {10, 2, expected::text::choiceMessage, expected::choiceCaption(1)},
        {15, 2, expected::text::choiceMessage, expected::choiceCaption(1)},
        {21, 2, expected::text::choiceMessage, expected::choiceCaption(1)},
        {29, 4, expected::text::oshimaiMessage, expected::text::oshimaiCaption},
    };
    for (const Row& row : rows) {
        SUBCASE(("step " + std::to_string(row.step)).c_str())
        {
            StartedGame game;
            TForm1& form = *game.form;
            form.sinkou = row.step;
            const SharedPicture before = form.Image1->picture();
            game.click(form.Com1);
            CHECK(form.scene == row.scene);
            CHECK(form.sinkou == row.step + 1);
            CHECK(game.message() == row.message);
            CHECK(game.visibleButtons().size() == 3);
            CHECK(form.Com1->caption() == row.caption);
            CHECK(form.Image1->picture() == before);
            // The timeline gives none of the choice steps a picture.
            CHECK(pictureOfStep(row.step).empty());
        }
    }
}

// Plays to the collapse at step 22 and checks that it moves the message, shows poko4.png with its
// description, and sets every mood to 1.
TEST_CASE("step 22: the collapse")
{
    StartedGame game;
    TForm1& form = *game.form;
    game.playStoryTo(21);
    // This activity must raise st1 or st2 above 30, so the later check shows that the collapse
    // resets them.
    game.click(form.Com1); // the fourth activity
    CHECK((form.st1 > 30 || form.st2 > 30));
    game.click(form.Com1); // next week
    CHECK(form.Day->caption() == expected::weekText(5));
    CHECK(game.message() == expected::text::nextWeek);
    CHECK(form.sinkou == 22);

    game.click(form.Com1);
    // The first recorded move is the message's at step 22; the REQUIRE makes sure the entry is the
    // one expected before its fields are used.
    const expected::Move& moved = expected::moves[0];
    REQUIRE(std::string_view(moved.name) == "Message");
    CHECK(moved.step == 22);
    CHECK(form.Message->top() == moved.top);
    // Only the top changes; the left stays at its designed value.
    CHECK(form.Message->left() == expected::controlRow("Message").left);
    CHECK(samePicture(*form.Image1->picture(), pictureFile("poko4.png")));
    // A screen reader hears what the new picture shows.
    CHECK_FALSE(form.Image1->description().empty());
    CHECK(form.Image1->description() == pictureFile("poko4.png").description);
    CHECK(game.moods() == std::array<int, 4>{1, 1, 1, 1});
    for (int label = 1; label <= 4; ++label)
        CHECK(game.moodTexts()[label - 1] == std::string(expected::moodPrefix(label)) + "1");
    // The collapse also starts the phase counter at 1, the value the oshimai phase begins from.
    CHECK(form.oshimaisinkou == 1);
    CHECK(form.scene == 1);

    // Nothing moves the message back, and the picture stays to the oshimai phase.
    game.playStoryTo(28);
    CHECK(form.Message->top() == moved.top);
    CHECK(samePicture(*form.Image1->picture(), pictureFile("poko4.png")));
}

// Step 42 shows end.png, clears the message, hides every button and enters scene 6, where the
// handlers change nothing.
TEST_CASE("the last step ends the game")
{
    StartedGame game;
    TForm1& form = *game.form;
    form.sinkou = 42;
    game.click(form.Com1);
    CHECK(form.scene == 6);
    CHECK(form.sinkou == 43);
    CHECK(game.visibleButtons().empty());
    CHECK(game.message().empty());
    CHECK(samePicture(*form.Image1->picture(), pictureFile("end.png")));
    // The handlers are called directly because no button is visible; the equal snapshots show that
    // they have no effect.
    const auto end = game.snapshot();
    form.Com1Click(form.Com1);
    form.Com2Click(form.Com2);
    CHECK(game.snapshot() == end);
}

// The comparisons of pictures above tell the files apart.
TEST_CASE("the eight picture files differ from each other")
{
    PlayFolder folder;
    const char* const names[] = {"poko1.png", "poko2.png", "poko3.png", "poko4.png",
                                 "poko5.png", "blank.png", "angel.png", "end.png"};
    std::vector<Picture> pictures;
    for (const char* name : names) {
        // A file that fails to load would give a null picture, and the comparisons below would
        // tell nothing.
        pictures.push_back(pictureFile(name));
        CHECK_MESSAGE(!pictures.back().isNull(), name);
    }
    // Each pair is compared once: eight files give 28 comparisons.
    for (std::size_t a = 0; a < pictures.size(); ++a) {
        for (std::size_t b = a + 1; b < pictures.size(); ++b)
            CHECK_MESSAGE(!samePicture(pictures[a], pictures[b]), names[a] << " and " << names[b]);
    }
}
