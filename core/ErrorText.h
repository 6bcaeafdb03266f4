#pragma once

// Text from outside the game (a path, a bus address) as an error message
// shows it: on one line, in the order it is stored, every character in
// sight. Nothing here knows a toolkit; strings are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The character at the start of UTF-8 text and how many bytes it takes; a
// byte that does not begin a well-formed sequence is U+FFFD, one byte long.
std::pair<char32_t, std::size_t> firstCharacter(std::string_view utf8);
void appendUtf8(std::string& out, char32_t c);

// Control characters, bidirectional formatting characters and the line and
// paragraph separators become "<U+202E>", "<U+000A>" and so on, so that no
// name can break a line or turn the text around it. A byte that is not UTF-8
// becomes U+FFFD, as a file name shown by the system does.
std::string visibleText(std::string_view utf8);

// The visible text cut into what it shows: single characters and whole
// escapes.
std::vector<std::string_view> shownPieces(std::string_view visible);

// How many characters a visible text shows (an escape such as "<U+000A>"
// counts as one: it is never cut).
std::size_t shownCharacters(std::string_view visible);

// The visible path shortened in its middle to about keep characters, with
// "…" where the cut is. The start is kept, and so is the last name (the
// file's, after the last slash or, as Windows writes paths, backslash)
// whenever keep leaves room for it beside a few characters of the start;
// escapes are never cut in two. A path of at most keep characters is
// returned as it is.
std::string shortenedInTheMiddle(std::string_view visiblePath, std::size_t keep);
