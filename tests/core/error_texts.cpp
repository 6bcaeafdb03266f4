// Text from outside the game as an error box shows it, and how the box fits
// its screen: the same on every platform, whatever measures the text.
#include "shared/CaseTables.h"

#include "core/ErrorBoxLayout.h"
#include "core/ErrorText.h"
#include "core/pictures/PictureCheck.h"

#include <doctest.h>

#include <string>
#include <vector>

namespace {

// Steps by the byte length firstCharacter reports, so each byte that begins no character counts as
// one character. A length of 0 on non-empty input would never end the loop.
std::size_t characters(std::string_view utf8)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < utf8.size(); ++count)
        at += firstCharacter(utf8.substr(at)).second;
    return count;
}

// A text of 10 pixels a character.
const TextWidth tenPixels = [](std::string_view utf8) { return 10 * int(characters(utf8)); };

} // namespace

// Each case is framed by plain ASCII path parts, so the check also proves visibleText leaves the
// text around the changed part as it was.
TEST_CASE("a path is shown on one line, in its order, every character in sight")
{
    for (const VisibleTextCase& row : visibleTextCases()) {
        SUBCASE(row.name.c_str())
        {
            CHECK(visibleText("/tmp/" + row.stored + "/files/poko1.png") == "/tmp/" + row.shown + "/files/poko1.png");
        }
    }
}

TEST_CASE("a character is read whole, and a byte that begins none is U+FFFD")
{
    struct Row
    {
        const char* name;
        std::string text;
        char32_t character;
        std::size_t bytes;
    };
    // Every malformed row expects U+FFFD with a length of 1, so a reader moving on by that length
    // starts again at the very next byte.
    const Row rows[] = {
        {"ASCII", "ab", U'a', 1},
        {"two bytes", "\u00E9x", U'\u00E9', 2},
        {"three bytes", "ポコ", U'ポ', 3},
        {"four bytes", "\U0001F600", U'\U0001F600', 4},
        {"a continuation byte", "\x80" "a", U'\uFFFD', 1},
        {"an overlong form", "\xC0\xAF", U'\uFFFD', 1},
        {"cut short", "\xE3\x83", U'\uFFFD', 1},
        {"a surrogate", "\xED\xA0\x80", U'\uFFFD', 1},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U'\uFFFD', 1},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            const auto [c, length] = firstCharacter(row.text);
            CHECK(c == row.character);
            CHECK(length == row.bytes);
            // Only valid rows round-trip. U+FFFD would be written as three bytes that differ from
            // the bad input.
            if (row.character != U'\uFFFD') {
                std::string written;
                appendUtf8(written, c);
                CHECK(written == row.text.substr(0, row.bytes));
            }
        }
    }
}

TEST_CASE("an escape counts as one character shown and is one piece")
{
    const std::string visible = "a<U+202E>ポ";
    // The escape counts once, so 'a', "<U+202E>" and 'ポ' give 3.
    CHECK(shownCharacters(visible) == 3);
    const std::vector<std::string_view> pieces = shownPieces(visible);
    CHECK(pieces == std::vector<std::string_view>{"a", "<U+202E>", "ポ"});
    // Text that only looks like an escape is shown as it is.
    CHECK(shownCharacters("<U+>") == 4);
}

TEST_CASE("a long path is shortened in its middle")
{
    struct Row
    {
        const char* name;
        std::string path;
        std::size_t keep;
        std::string shortened;
    };
    // deep has 5 + 40 + 16 = 61 characters, so a keep of 61 leaves it whole.
    const std::string deep = "/tmp/" + std::string(40, 'd') + "/files/poko1.png";
    // As Windows writes paths: the file's name follows a backslash.
    const std::string windows = "Z:\\tmp\\" + std::string(40, 'd') + "\\files\\poko1.png";
    const Row rows[] = {
        {"fits", deep, 61, deep},
        {"the start and the file's name", deep, 30, "/tmp/" + std::string(14, 'd') + "…/poko1.png"},
        {"too short for the name", deep, 12, "/tmp/d…1.png"},
        {"escapes stay whole", "/x<U+202E>yz/poko1.png", 12, "/x<U+202E>yz/…1.png"},
        {"an escape at the cut", "/x<U+202E>yz/poko1.png", 6, "/x<U+202E>…ng"},
        {"the start and the file's name, with backslashes", windows, 30,
         "Z:\\tmp\\" + std::string(12, 'd') + "…\\poko1.png"},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            CHECK(shortenedInTheMiddle(row.path, row.keep) == row.shortened);
        }
    }
}

// The box's layout rules, which every platform's box follows, with a text of
// 10 pixels a character.
TEST_CASE("the box's lines break where they must")
{
    struct Row
    {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // At 10 pixels a character, a width of 50 holds 5 characters. At 40, "Cannot" is cut after 4.
    // At 15, each of ポ, コ and 😀 takes 10 pixels, so a second one would not fit.
    const Row rows[] = {
        {"one line", "ab cd", 50, {"ab cd"}},
        {"at a space", "ab cd ef", 50, {"ab cd", "ef"}},
        {"the spaces at a break go", "ab    cd", 30, {"ab", "cd"}},
        {"a word wider than a line, anywhere", "Cannot open abcdefghij", 40,
         {"Cann", "ot", "open", "abcd", "efgh", "ij"}},
        {"an escape is never cut", "ab<U+202E>cd", 50, {"ab", "<U+202E>", "cd"}},
        {"nor a character", "ポコ😀", 15, {"ポ", "コ", "😀"}},
        {"line feeds", "ab\n\ncd", 50, {"ab", "", "cd"}},
        {"empty", "", 50, {""}},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            CHECK(brokenLines(row.text, row.width, tenPixels) == row.lines);
        }
    }
}

TEST_CASE("the widest line and the widest word")
{
    // "efghij k" is the widest line at 8 characters, giving 80. "efghij" is the widest word at 6,
    // giving 60.
    CHECK(widestLine("ab cd\nefghij k", tenPixels) == 80);
    CHECK(widestWord("ab cd\nefghij k", tenPixels) == 60);
    CHECK(widestLine("", tenPixels) == 0);
}

TEST_CASE("the box's text is as wide as the screen allows")
{
    struct Row
    {
        const char* name;
        int natural;
        int longestWord;
        int screen;
        int room;
        int width;
    };
    // Beside the text, 60 pixels of icon and margins.
    const Row rows[] = {
        {"a short text, on one line", 200, 80, 1024, 960, 200},
        {"a long one wraps at 500 pixels of box", 1500, 300, 1024, 960, 440},
        {"at its longest word, which fits", 1500, 700, 1024, 960, 700},
        {"a word wider than the screen", 2000, 1900, 1024, 960, 440},
        {"half of a 640-pixel screen", 1500, 1500, 640, 600, 260},
        {"up to 300 pixels of box on a small screen", 1000, 1000, 320, 296, 236},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            // The rows show a 500-pixel box less 60 giving 440. A longest word of 700 fits in 960
            // − 60, so it sets the width. A word of 1900 does not fit, so the width falls back to
            // 440. Half of 640 is 320, less 60 gives 260. On a 320 screen, room 296 − 60 = 236 is
            // below 300 − 60.
            CHECK(errorBoxTextWidth(row.natural, row.longestWord, row.screen, row.room, 60) == row.width);
        }
    }
}

TEST_CASE("the box keeps a thirty-second of the screen free, 4 to 32 pixels")
{
    // Screen divided by 32, truncated: 1024 gives 32, and 240 gives 7. 100 gives 3, raised to 4.
    // 3840 gives 120, capped at 32.
    CHECK(errorBoxMargin({1024, 768}) == Size{32, 24});
    CHECK(errorBoxMargin({320, 240}) == Size{10, 7});
    CHECK(errorBoxMargin({100, 64}) == Size{4, 4});
    CHECK(errorBoxMargin({3840, 2160}) == Size{32, 32});
}

TEST_CASE("the message is shortened to what fits, path first")
{
    struct Row
    {
        const char* name;
        std::string path;
        std::size_t characters;
        std::string shown;
    };
    const std::string deep = "/tmp/" + std::string(40, 'd') + "/files/poko1.png";
    // The frame "Cannot open file \"" plus "\". R." is 23 characters. With 100 allowed, 23 + 61
    // fits. With 50, 27 are left for the path: 5 + 11 + 1 + 10. With 10, the path becomes "…"
    // alone, and the rest of the message is not cut.
    const Row rows[] = {
        {"the whole fits", deep, 100, "Cannot open file \"" + deep + "\". R."},
        {"the most of the path that fits", deep, 50,
         "Cannot open file \"/tmp/" + std::string(11, 'd') + "…/poko1.png\". R."},
        {"nothing of it fits", deep, 10, "Cannot open file \"…\". R."},
        {"no path to shorten", "", 10, "A message without a path."},
    };
    for (const Row& row : rows) {
        SUBCASE(row.name)
        {
            // A report without a path comes back as its message, since there is nothing to
            // shorten.
            const ErrorReport report = row.path.empty()
                ? ErrorReport{"A message without a path.", "", ""}
                : ErrorReport{cannotOpenMessage(row.path, "R."), row.path, "R."};
            const std::string fitting = fittingErrorMessage(
                report, [&](const std::string& text) { return characters(text) <= row.characters; });
            CHECK(fitting == row.shown);
        }
    }
}
