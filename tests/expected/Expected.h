#pragma once

// What the tests expect of the game, stated once for all of them: the
// window's layout, every text the game shows and the click timeline of a
// whole game. The rows are in the .rows files beside this header, which the
// Python tests read as well (tests/expected/expected.py). They are the tests'
// own statement of the design, not the game's tables: a test that compares
// the game with them checks the game.

#include <cstddef>
#include <iterator>
#include <string_view>

namespace expected {

// -- layout.rows

enum class Kind { picture, label, button };

struct Window
{
    int width;
    int height;
    const char* caption;
    int fontPixels;
};

struct ControlRow
{
    const char* name;
    Kind kind;
    int left;
    int top;
    int width;
    int height;
    const char* caption;
    int fontPixels;
    bool bold;
    bool autoSize;
    bool shownAtStart;
};

struct Move
{
    const char* name;
    int top;
    int step;
};

#define WINDOW(...) Window{__VA_ARGS__}
#define CONTROL(...)
#define MOVED(...)
inline constexpr Window window =
#include "layout.rows"
    ;
#undef WINDOW
#undef CONTROL

#define WINDOW(...)
#define CONTROL(name, kind, ...) ControlRow{#name, Kind::kind, __VA_ARGS__},
inline constexpr ControlRow controls[] = {
#include "layout.rows"
};
#undef CONTROL
#undef MOVED

#define CONTROL(...)
#define MOVED(name, ...) Move{#name, __VA_ARGS__},
inline constexpr Move moves[] = {
#include "layout.rows"
};
#undef WINDOW
#undef CONTROL
#undef MOVED

// The row of the control of that name; a name without a row stops the build.
constexpr const ControlRow& controlRow(std::string_view name)
{
    for (const ControlRow& row : controls) {
        if (row.name == name)
            return row;
    }
    throw "no such control in layout.rows";
}

// -- texts.rows

struct Numbered
{
    int number;
    const char* text;
};

struct Reaction
{
    int button;
    int draw;
    const char* line;
};

namespace text {
#define TEXT(name, value) inline constexpr const char* name = value;
#define CHOICE(...)
#define MOOD(...)
#define WEEK(...)
#define STORY(...)
#define REACTION(...)
#define DESPAIR(...)
#include "texts.rows"
#undef TEXT
#undef CHOICE
} // namespace text

#define TEXT(...)
#define CHOICE(...) Numbered{__VA_ARGS__},
inline constexpr Numbered choiceCaptions[] = {
#include "texts.rows"
};
#undef CHOICE
#undef MOOD

#define CHOICE(...)
#define MOOD(...) Numbered{__VA_ARGS__},
inline constexpr Numbered moodPrefixes[] = {
#include "texts.rows"
};
#undef MOOD
#undef WEEK

#define MOOD(...)
#define WEEK(...) Numbered{__VA_ARGS__},
inline constexpr Numbered weeks[] = {
#include "texts.rows"
};
#undef WEEK
#undef STORY

#define WEEK(...)
#define STORY(...) Numbered{__VA_ARGS__},
inline constexpr Numbered storyLines[] = {
#include "texts.rows"
};
#undef STORY
#undef REACTION

#define STORY(...)
#define REACTION(...) Reaction{__VA_ARGS__},
inline constexpr Reaction reactions[] = {
#include "texts.rows"
};
#undef REACTION
#undef DESPAIR

#define REACTION(...)
#define DESPAIR(...) Numbered{__VA_ARGS__},
inline constexpr Numbered despair[] = {
#include "texts.rows"
};
#undef TEXT
#undef CHOICE
#undef MOOD
#undef WEEK
#undef STORY
#undef REACTION
#undef DESPAIR

namespace detail {

template <std::size_t N>
constexpr const char* numbered(const Numbered (&rows)[N], int number)
{
    for (const Numbered& row : rows) {
        if (row.number == number)
            return row.text;
    }
    return nullptr;
}

} // namespace detail

// nullptr where the rows have none: a story step that opens a choice, say.
constexpr const char* storyLine(int step) { return detail::numbered(storyLines, step); }
constexpr const char* choiceCaption(int button) { return detail::numbered(choiceCaptions, button); }
constexpr const char* moodPrefix(int label) { return detail::numbered(moodPrefixes, label); }
constexpr const char* weekText(int week) { return detail::numbered(weeks, week); }
constexpr const char* despairLine(int draw) { return detail::numbered(despair, draw); }
constexpr const char* reactionLine(int button, int draw)
{
    for (const Reaction& row : reactions) {
        if (row.button == button && row.draw == draw)
            return row.line;
    }
    return nullptr;
}

// -- timeline.rows

enum class ClickKind { title, story, choice, activity, nextWeek, collapse, oshimai, despair, resignation, end };

struct Click
{
    int number;
    ClickKind kind;
    int step;
    int scene;
    const char* day;
    // "" when the click loads none; "a.png|b.png" when it loads one of them.
    const char* picture;
};

#define CLICK(number, kind, ...) Click{number, ClickKind::kind, __VA_ARGS__},
inline constexpr Click timeline[] = {
#include "timeline.rows"
};
#undef CLICK

// The clicks are numbered from 1 without a gap, so timeline[n - 1] is click n.
constexpr bool numberedInOrder()
{
    int next = 1;
    for (const Click& click : timeline) {
        if (click.number != next++)
            return false;
    }
    return true;
}
static_assert(numberedInOrder(), "timeline.rows numbers its clicks 1, 2, 3 ...");

inline constexpr int clicksInAGame = int(std::size(timeline));

// Whether a click's picture column names the file.
constexpr bool mayLoad(const Click& click, std::string_view file)
{
    std::string_view options = click.picture;
    while (!options.empty()) {
        const std::size_t bar = options.find('|');
        if (options.substr(0, bar) == file)
            return true;
        options = bar == std::string_view::npos ? std::string_view() : options.substr(bar + 1);
    }
    return false;
}

} // namespace expected
