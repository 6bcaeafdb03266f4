/*
 * Decodes and encodes UTF-8 and turns text into something an error box can show. Control
 * characters, bidirectional marks and line separators become escapes such as "<U+0009>", and bytes
 * that are not UTF-8 become U+FFFD. shownPieces splits the result into units that must never be
 * cut apart: an escape, or one character. shownCharacters counts those units, and
 * shortenedInTheMiddle cuts a path along them, keeping the file's name when there is room.
 */
#include "core/ErrorText.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr char32_t replacement = 0xFFFD;

} // namespace

// Reads text[0] unconditionally, so text must not be empty.
std::pair<char32_t, std::size_t> firstCharacter(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    // Example: "é" is C3 A9, so value is (0x03 << 6) | 0x29 = 0xE9 and length is 2. Leads C0 and
    // C1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        // A stray continuation byte or a lead from F5 to FF uses up one byte, so decoding starts
        // again at the next byte.
        return {replacement, 1};
    }
    // A sequence cut off by the end of the text also gives U+FFFD for one byte.
    if (text.size() < length)
        return {replacement, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {replacement, 1};
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return {replacement, 1};
    return {value, length};
}

void appendUtf8(std::string& out, char32_t c)
{
    // The number of bytes follows the value's range: 1 below 0x80, 2 below 0x800, 3 below 0x10000,
    // and 4 otherwise.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

namespace {

// Characters that would break the line, or reorder or hide the text beside
// them: the C0 and C1 controls and DEL, the Unicode bidirectional controls
// (ALM, LRM, RLM, LRE to RLO, LRI to PDI), and the line and paragraph
// separators.
bool mustBeShownAsCode(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

bool isHexDigit(char c)
{
    // Only uppercase digits are accepted, which matches the %04X that visibleText writes.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The length of an escape "<U+XXXX>" (four to six hexadecimal digits) at the
// start of text, or 0.
std::size_t escapeLength(std::string_view text)
{
    // Eight bytes is the shortest escape: "<U+" plus four digits plus ">".
    if (text.size() < 8 || text.substr(0, 3) != "<U+")
        return 0;
    std::size_t digits = 0;
    while (3 + digits < text.size() && digits < 6 && isHexDigit(text[3 + digits]))
        ++digits;
    // "<U+1234567>" gives 0, because after six digits the next byte is '7', not '>'.
    if (digits < 4 || 3 + digits >= text.size() || text[3 + digits] != '>')
        return 0;
    return 3 + digits + 1;
}

} // namespace

std::vector<std::string_view> shownPieces(std::string_view visible)
{
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < visible.size();) {
        // The escape is tried first, so each "<U+XXXX>" stays a single piece.
        std::size_t length = escapeLength(visible.substr(at));
        if (length == 0)
            length = firstCharacter(visible.substr(at)).second;
        pieces.push_back(visible.substr(at, length));
        at += length;
    }
    return pieces;
}

std::string visibleText(std::string_view utf8)
{
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [c, length] = firstCharacter(utf8.substr(at));
        if (mustBeShownAsCode(c)) {
            char code[16];
            // Example: a tab (0x09) becomes "<U+0009>".
            std::snprintf(code, sizeof code, "<U+%04X>", unsigned(c));
            shown += code;
        } else if (c == replacement && length == 1) {
            appendUtf8(shown, replacement);
        } else {
            shown.append(utf8.substr(at, length));
        }
        at += length;
    }
    return shown;
}

std::size_t shownCharacters(std::string_view visible)
{
    return shownPieces(visible).size();
}

std::string shortenedInTheMiddle(std::string_view visiblePath, std::size_t keep)
{
    const std::vector<std::string_view> pieces = shownPieces(visiblePath);
    const std::size_t count = pieces.size();
    // A keep at or above the count returns the whole path unchanged.
    if (count <= keep)
        return std::string(visiblePath);

    // A few characters of the start say where the path begins.
    constexpr std::size_t fewOfTheStart = 8;
    std::size_t lastName = count;
    for (std::size_t i = count; i-- > 0;) {
        if (pieces[i] == "/" || pieces[i] == "\\") {
            // lastName counts the pieces from the last separator to the end, the separator
            // included. A separator at index 0 leaves it equal to count, and then the path is cut
            // in half.
            lastName = count - i;
            break;
        }
    }
    // keep 0 leaves no room, and the result is "…" alone.
    const std::size_t room = keep > 0 ? keep - 1 : 0; // one for "…"
    std::size_t tail = 0;
    // Example: "/data/pictures/title.png" has 24 pieces and lastName 10. With keep 20, room is 19,
    // which is at least 18, so the result is "/data/pic…/title.png". With keep 15, room 14 falls
    // short, so 7 and 7 give "/data/p…tle.png".
    if (lastName < count && room >= lastName + fewOfTheStart)
        tail = lastName;
    else
        tail = room / 2;
    const std::size_t head = room - tail;

    std::string shortened;
    for (std::size_t i = 0; i < head; ++i)
        shortened.append(pieces[i]);
    shortened += "\u2026";
    for (std::size_t i = count - tail; i < count; ++i)
        shortened.append(pieces[i]);
    return shortened;
}
