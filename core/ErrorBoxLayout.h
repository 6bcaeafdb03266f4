#pragma once

// How the error box fits its screen, on every platform: the room it leaves
// at the screen's edges, how wide its text may be, where a line of the text
// breaks, and how much of a picture's path it shows when the whole message
// will not fit. The platform measures its text and the box's other parts and
// places them; nothing here knows a toolkit. Strings are UTF-8.

#include "core/ErrorReport.h"
#include "core/Geometry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The room kept free on either side of the box, as a box placed by the
// window system has: a thirty-second of the screen, from 4 to 32 pixels.
Size errorBoxMargin(Size screen);

// The width of the box's text, in pixels. natural is the width of its
// widest line unbroken and longestWord that of its widest word; room is the
// width the box may take inside its frame and besideText the box's width
// beside the text. The text takes one line up to half the screen (at most
// 500 pixels; on a small screen up to 300); a longer one wraps, at the width
// of its longest word where that fits, and never runs past the room.
int errorBoxTextWidth(int natural, int longestWord, int screenWidth, int room, int besideText);

// The message the box shows: the whole message when fits takes it; else the
// report's path shortened in its middle (see shortenedInTheMiddle) to the
// most characters that fits takes, or to "…" when none does.
std::string fittingErrorMessage(const ErrorReport& report, const std::function<bool(const std::string&)>& fits);

// How wide a text is drawn, in pixels.
using TextWidth = std::function<int(std::string_view utf8)>;

// The widest of the text's lines (broken at LF only) and of its words
// (broken at spaces and LF too).
int widestLine(std::string_view text, const TextWidth& width);
int widestWord(std::string_view text, const TextWidth& width);

// The text in lines no wider than width: broken at each LF, after a space
// where a line can break there, and anywhere in a word that is wider than a
// line, but never inside a character or an escape such as "<U+202E>"; a
// line holds at least one of them. The spaces at a break are left out.
std::vector<std::string> brokenLines(std::string_view text, int width, const TextWidth& measure);
