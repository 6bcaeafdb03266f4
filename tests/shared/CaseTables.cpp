/*
 * Builds the three tables the shared header declares: picture files put together by the png
 * helpers, each paired with the description expected of it; file names paired with whether they
 * load; and stored folder names paired with how they are shown. Each function builds a fresh
 * vector on every call, so a suite may change its copy freely.
 */
#include "shared/CaseTables.h"

#include "png/Png.h"

namespace {

// Joins piece to itself times times, and a count of zero gives an empty string. The rows use it to
// build texts exactly at, just over and far over the length bound.
std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

std::vector<DescriptionCase> descriptionCases()
{
    using png::iTXt;
    using png::rgb3x2;
    using png::tEXt;
    const std::string japanese = "目をかがやかせて大よろこびのポコ";
    // This is exactly 200 characters of three bytes each, the longest text kept whole. One more
    // character makes the 201-character row, which is cut to 199 characters and the ellipsis.
    const std::string longest = repeated("あ", 200);
    const std::string ellipsis = "…";
    // The bound counts what is heard, however much was dropped on the way.
    const std::string marked = repeated("\u200Eあ", 300);
    return {
        {"tEXt, Latin-1", rgb3x2({tEXt("caf\xe9 au lait")}), "café au lait"},
        {"iTXt, UTF-8", rgb3x2({iTXt(japanese)}), japanese},
        {"200 characters", rgb3x2({iTXt(longest)}), longest},
        // Cut to 199 characters and "…", never inside a character.
        {"201 characters", rgb3x2({iTXt(longest + "い")}), repeated("あ", 199) + ellipsis},
        {"a megabyte of Latin-1", rgb3x2({tEXt(std::string(1 << 20, 'a'))}), std::string(199, 'a') + ellipsis},
        {"four-byte characters", rgb3x2({iTXt(repeated("\U0001F600", 300))}), repeated("\U0001F600", 199) + ellipsis},
        // Compressed text is never inflated: its picture loads without it.
        {"zTXt", rgb3x2({png::zTXt(png::deflatedZeros(10))}), ""},
        {"compressed iTXt", rgb3x2({png::compressedITXt(png::deflatedZeros(10))}), ""},
        {"bad CRC", rgb3x2({png::chunkWithCrc("tEXt", std::string("Description\0x", 13), 1)}), ""},
        {"another keyword", rgb3x2({tEXt("x", "Comment")}), ""},
        {"two, the last counts", rgb3x2({tEXt("first"), iTXt("second")}), "second"},
        // What a screen reader is given holds no controls: the bidirectional
        // ones, NUL, the other control characters and the byte-order mark go,
        // and line breaks and tabs become spaces.
        {"override and an open isolate", rgb3x2({iTXt("\u202E\u30DD\u30B3\u2066\U0001F600\u2069J\u2067K")}),
         "ポコ😀JK"},
        {"line breaks and tabs", rgb3x2({iTXt("one\ntwo\r\nthree\u2028four\rfive\u2029six\vseven\feight\tnine")}),
         "one two three four five six seven eight nine"},
        {"NUL, BEL, ESC and the byte-order mark",
         rgb3x2({iTXt(std::string("\xEF\xBB\xBFJ\x07\x1B\0K\xEF\xBB\xBF", 12))}), "JK"},
        {"C1 controls in Latin-1", rgb3x2({tEXt("a\x85" "b\x9B" "c\x7F")}), "a bc"},
        {"spaces at either end", rgb3x2({iTXt("\r\n  \xE3\x83\x9D \u2028\n")}), "ポ"},
        {"nothing but controls", rgb3x2({iTXt("\x01\u202E\n")}), ""},
        {"not UTF-8", rgb3x2({iTXt("a\xFF" "b")}), "a\uFFFDb"},
        {"201 heard among 300 marks", rgb3x2({iTXt(marked)}), repeated("あ", 199) + ellipsis},
        {"Latin-1 controls before 300 letters", rgb3x2({tEXt(std::string(5000, '\x01') + std::string(300, 'a'))}),
         std::string(199, 'a') + ellipsis},
    };
}

// Only the extension after the last dot counts, and its case is ignored. So g.png.txt does not
// load, and neither does f, which has no extension.
std::vector<ExtensionCase> extensionCases()
{
    return {
        {"a.png", true}, {"b.PNG", true}, {"c.Png", true}, {"d.jpg", false},
        {"e.bmp", false}, {"f", false}, {"g.png.txt", false},
    };
}

// Each control or direction character is shown as <U+XXXX> with four uppercase hex digits. Invalid
// UTF-8 is shown as U+FFFD: in the last row, the two bytes FF and C0 each become one replacement
// character.
std::vector<VisibleTextCase> visibleTextCases()
{
    return {
        {"right-to-left override", "rtl-\u202Egnp.1okop", "rtl-<U+202E>gnp.1okop"},
        {"newline", "new\nline", "new<U+000A>line"},
        {"tab, carriage return, DEL", "a\tb\rc\x7F", "a<U+0009>b<U+000D>c<U+007F>"},
        {"C1 control", "a\u0085b", "a<U+0085>b"},
        {"embeddings and overrides", "\u202A\u202B\u202C\u202D", "<U+202A><U+202B><U+202C><U+202D>"},
        {"isolates and marks", "\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
         "<U+2066><U+2067><U+2068><U+2069><U+200E><U+200F><U+061C>"},
        {"line and paragraph separators", "\u2028\u2029", "<U+2028><U+2029>"},
        {"Japanese, markup and Hebrew stay", "ポコ<u>&amp;שלום", "ポコ<u>&amp;שלום"},
        {"not UTF-8", "a\xFF\xC0" "b", "a\uFFFD\uFFFDb"},
    };
}
