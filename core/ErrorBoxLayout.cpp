/*
 * Lays out the error box's text from widths the caller's measure function gives. Paragraphs split
 * at LF, words split at spaces, and brokenLines fills lines word by word, breaking an overlong
 * word into shown pieces by doubling and then bisecting. fittingErrorMessage bisects over how many
 * of the path's characters to keep.
 */
#include "core/ErrorBoxLayout.h"

#include "core/ErrorText.h"
#include "core/pictures/PictureCheck.h"

#include <algorithm>

namespace {

// The text's paragraphs, between its LF characters.
std::vector<std::string_view> paragraphsOf(std::string_view text)
{
    std::vector<std::string_view> paragraphs;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find('\n', from);
        // Cutting at npos takes the rest, so empty text gives one empty paragraph and a trailing
        // LF gives an empty last one.
        paragraphs.push_back(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
        if (end == std::string_view::npos)
            return paragraphs;
        from = end + 1;
    }
}

std::vector<std::string_view> wordsOf(std::string_view paragraph)
{
    std::vector<std::string_view> words;
    // Runs of spaces are skipped, so leading, trailing or repeated spaces yield no empty words.
    for (std::size_t at = 0; at < paragraph.size();) {
        if (paragraph[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = paragraph.find(' ', at);
        if (end == std::string_view::npos)
            end = paragraph.size();
        words.push_back(paragraph.substr(at, end - at));
        at = end;
    }
    return words;
}

// The most pieces of word, from its start, whose text fits width: at least one.
std::size_t piecesThatFit(const std::vector<std::string_view>& pieces, std::size_t from, int width,
                          const TextWidth& measure)
{
    // Takes the source text from the start of the first piece through the end of the last of count
    // pieces, which lie next to each other in the word.
    const auto textOf = [&](std::size_t count) {
        const char* start = pieces[from].data();
        const std::string_view& last = pieces[from + count - 1];
        return std::string_view(start, std::size_t(last.data() + last.size() - start));
    };
    // Doubling first, so that a long word costs measures of about a line's
    // length, not of all of it.
    std::size_t fits = 1;
    // fits starts at 1 without measuring, so a single piece wider than width still goes on a line
    // by itself.
    std::size_t tooMany = 2;
    const std::size_t left = pieces.size() - from;
    while (tooMany <= left && measure(textOf(tooMany)) <= width) {
        fits = tooMany;
        tooMany *= 2;
    }
    // Example: 10 pieces where 5 fit. Doubling finds 2 and 4 fit and 8 does not, so fits is 4 and
    // tooMany 8. Bisecting then tries 6, which fails, and 5, which fits, and returns 5. Capping at
    // left + 1 keeps every measured count within the pieces.
    tooMany = std::min(tooMany, left + 1);
    while (tooMany - fits > 1) {
        const std::size_t middle = fits + (tooMany - fits) / 2;
        if (measure(textOf(middle)) <= width)
            fits = middle;
        else
            tooMany = middle;
    }
    return fits;
}

} // namespace

Size errorBoxMargin(Size screen)
{
    // Example: a 1920 by 1080 screen gives 60 and 33, both clamped to 32; an 800 by 600 screen
    // gives 25 and 18.
    return {std::clamp(screen.width / 32, 4, 32), std::clamp(screen.height / 32, 4, 32)};
}

int errorBoxTextWidth(int natural, int longestWord, int screenWidth, int room, int besideText)
{
    const int widest = std::max(40, room - besideText);
    // Example: screenWidth 1920, room 1800 and besideText 60 give widest 1740, softBox max(500,
    // 300) = 500 and soft 440. A natural width of 300 stays 300. A natural width of 900 wraps at
    // 600 when its longest word is 600, and at 440 when that word is 200.
    const int softBox = std::max(std::min(screenWidth / 2, 500), std::min(room, 300));
    const int soft = std::clamp(softBox - besideText, 40, widest);
    if (natural <= soft)
        return natural;
    // A word wider than widest keeps the soft width, because brokenLines will break that word
    // anyway.
    return longestWord <= widest ? std::max(soft, longestWord) : soft;
}

std::string fittingErrorMessage(const ErrorReport& report, const std::function<bool(const std::string&)>& fits)
{
    // With no path there is nothing to shorten, so the message is returned even when it does not
    // fit.
    if (report.shownPath.empty() || fits(report.message))
        return report.message;
    const auto shortened = [&](std::size_t keep) {
        return cannotOpenMessage(shortenedInTheMiddle(report.shownPath, keep), report.reason);
    };
    // The most of the path that fits, the file's name kept where it can be.
    std::size_t fitting = 0;
    // The search takes keeping 0 characters (just "…") as fitting and the path's full character
    // count as not fitting, then narrows the gap to one.
    std::size_t tooMany = shownCharacters(report.shownPath);
    while (tooMany - fitting > 1) {
        const std::size_t keep = fitting + (tooMany - fitting) / 2;
        if (fits(shortened(keep)))
            fitting = keep;
        else
            tooMany = keep;
    }
    return shortened(fitting);
}

int widestLine(std::string_view text, const TextWidth& width)
{
    int widest = 0;
    for (const std::string_view line : paragraphsOf(text))
        widest = std::max(widest, width(line));
    return widest;
}

int widestWord(std::string_view text, const TextWidth& width)
{
    int widest = 0;
    for (const std::string_view line : paragraphsOf(text)) {
        for (const std::string_view word : wordsOf(line))
            widest = std::max(widest, width(word));
    }
    return widest;
}

std::vector<std::string> brokenLines(std::string_view text, int width, const TextWidth& measure)
{
    std::vector<std::string> lines;
    for (const std::string_view paragraph : paragraphsOf(text)) {
        // Where the line being filled starts, and how far it reaches.
        std::string_view line;
        // The span runs from the line's start through the word and includes the spaces between
        // them, so the measured width counts those spaces.
        const auto lineUpTo = [&](std::string_view word) {
            return std::string_view(line.data(), std::size_t(word.data() + word.size() - line.data()));
        };
        bool any = false;
        for (const std::string_view word : wordsOf(paragraph)) {
            // Keeps adding words to the open line while the longer span still fits.
            if (!line.empty() && measure(lineUpTo(word)) <= width) {
                line = lineUpTo(word);
                continue;
            }
            if (!line.empty()) {
                lines.emplace_back(line);
                any = true;
                line = {};
            }
            // A word that fits alone starts the next line.
            if (measure(word) <= width) {
                line = word;
                continue;
            }
            // A word wider than a line is broken where the line is full.
            const std::vector<std::string_view> pieces = shownPieces(word);
            std::size_t from = 0;
            // Every part but the last is emitted at once; the last stays as the open line, so the
            // words after it may join it.
            for (;;) {
                const std::size_t count = piecesThatFit(pieces, from, width, measure);
                const char* start = pieces[from].data();
                const std::string_view& last = pieces[from + count - 1];
                const std::string_view part(start, std::size_t(last.data() + last.size() - start));
                from += count;
                if (from == pieces.size()) {
                    line = part;
                    break;
                }
                lines.emplace_back(part);
                any = true;
            }
        }
        // !any makes an empty or all-space paragraph still give one empty line, so blank lines
        // between LFs are kept.
        if (!line.empty() || !any)
            lines.emplace_back(line);
    }
    return lines;
}
