/*
 * Converts text between UTF-8 and UTF-16 and measures and draws it with two fonts: Tahoma where it
 * is installed and has the glyph, and the embedded family for every other character. Text is split
 * into lines at CR LF, and each line is split into runs by which font holds its glyphs. Each run
 * is measured or drawn with its own font selected, and the next run starts where the last one's
 * width ends. Ascent and line height come from the primary font alone, so both fonts share one
 * baseline. loadEmbeddedFonts registers the embedded family with the process, and the painters'
 * fonts name that family.
 */
#include "Win32Platform.h"

#include "Resources.h"
#include "ResourceIds.h"

#include <vector>

std::wstring toWide(const std::string& utf8)
{
    // An empty input returns early because the conversion call fails on a length of zero.
    if (utf8.empty())
        return {};
    // The first call, given no buffer, returns the length needed in UTF-16 units, and the second
    // call fills the string. For example, the six UTF-8 bytes of two kana give a size of 2.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), size);
    return out;
}

std::string toUtf8(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), size, nullptr, nullptr);
    return out;
}

namespace {

// BIZ UDPGothic cut down to the game's characters at build time; as a
// modified version of the font it goes by a name of its own.
const wchar_t embeddedFamily[] = L"Wenderlow Gothic";

bool tahomaInstalled()
{
    // The lookup runs once per process. The callback returns 0, which stops enumeration at the
    // first face that matches.
    static const bool installed = [] {
        const WindowDc screen{nullptr};
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        lstrcpyW(wanted.lfFaceName, L"Tahoma");
        bool found = false;
        EnumFontFamiliesExW(screen.get(), &wanted, [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        }, LPARAM(&found), 0);
        return found;
    }();
    return installed;
}

HFONT makeFont(const wchar_t* family, const Font& font)
{
    // A negative height asks for the character height without internal
    // leading, as the design's heights are given.
    return CreateFontW(-font.pixelHeight, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, family);
}

// The lines of a text, broken at CR LF only; a lone CR or LF stays in its line.
std::vector<std::wstring> linesOf(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find(L"\r\n", from);
        // "a\r\nb" gives "a" and "b". A trailing CR LF gives an empty last line, and empty text
        // gives one empty line, which still counts towards extent's height.
        lines.push_back(text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from));
        if (end == std::wstring::npos)
            return lines;
        from = end + 2;
    }
}

struct Run
{
    std::size_t start;
    std::size_t length;
    bool embedded;
};

// Splits a line into runs by which font has the glyphs: Tahoma where it has
// them, the embedded font for the rest.
std::vector<Run> runsOf(HDC dc, HFONT tahoma, const std::wstring& line)
{
    std::vector<Run> runs;
    if (line.empty())
        return runs;
    // Every character starts out as missing, so with no Tahoma font, or a failed lookup, the whole
    // line goes to the embedded font.
    std::vector<bool> missing(line.size(), true);
    if (tahoma) {
        std::vector<WORD> glyphs(line.size());
        const Selection selected{dc, tahoma};
        if (GetGlyphIndicesW(dc, line.data(), int(line.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR) {
            // GGI_MARK_NONEXISTING_GLYPHS reports each glyph that Tahoma lacks as 0xFFFF.
            for (std::size_t i = 0; i < line.size(); ++i)
                missing[i] = glyphs[i] == 0xFFFF;
        }
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The two halves of a surrogate pair stay together.
        if (i > 0 && IS_LOW_SURROGATE(line[i]))
            missing[i] = missing[i - 1];
        // Adjacent characters that go to the same font extend one run. For "AあB", where Tahoma
        // lacks あ, this gives {0,1,Tahoma}, {1,1,embedded} and {2,1,Tahoma}.
        if (!runs.empty() && runs.back().embedded == missing[i])
            ++runs.back().length;
        else
            runs.push_back({i, 1, missing[i]});
    }
    return runs;
}

} // namespace

void TextPainter::loadEmbeddedFonts()
{
    for (const int id : {WENDERLOW_FONT_REGULAR, WENDERLOW_FONT_BOLD}) {
        const ResourceBytes font = resourceBytes(id);
        DWORD installed = 0;
        // A call that succeeds but adds no font is also treated as damage, and the process ends
        // with exit code 3.
        if (!AddFontMemResourceEx(const_cast<void*>(font.data), DWORD(font.size), nullptr, &installed) || !installed) {
            MessageBoxW(nullptr, L"The program is damaged: its Japanese font cannot be loaded.", L"Wenderlow",
                        MB_OK | MB_ICONERROR);
            ExitProcess(3);
        }
    }
}

// m_tahoma stays null when Tahoma is absent, and runsOf then sends every character to the embedded
// font.
TextPainter::TextPainter(const Font& font)
    : m_tahoma(tahomaInstalled() ? makeFont(L"Tahoma", font) : nullptr)
    , m_embedded(makeFont(embeddedFamily, font))
{
}

TextPainter::Metrics TextPainter::metrics(HDC dc) const
{
    // Lines are as high as the window's font makes them; the other font's
    // glyphs sit on the same baseline.
    const Selection selected{dc, primary()};
    TEXTMETRICW m{};
    GetTextMetricsW(dc, &m);
    return {int(m.tmAscent), int(m.tmHeight)};
}

int TextPainter::lineWidth(HDC dc, const std::wstring& line) const
{
    int width = 0;
    for (const Run& run : runsOf(dc, m_tahoma.get(), line)) {
        const Selection selected{dc, run.embedded ? m_embedded.get() : m_tahoma.get()};
        SIZE size{};
        // Each run is measured with its own font selected, so a mixed line's width is the sum of
        // its runs' widths.
        GetTextExtentPoint32W(dc, line.data() + run.start, int(run.length), &size);
        width += int(size.cx);
    }
    return width;
}

Size TextPainter::extent(HDC dc, const std::wstring& text) const
{
    const std::vector<std::wstring> lines = linesOf(text);
    int width = 0;
    for (const std::wstring& line : lines)
        width = std::max(width, lineWidth(dc, line));
    // The height is the number of lines times the primary font's line height, so empty text is
    // still one line high.
    return {width, metrics(dc).height * int(lines.size())};
}

void TextPainter::drawLine(HDC dc, const std::wstring& line, int x, int baseline) const
{
    for (const Run& run : runsOf(dc, m_tahoma.get(), line)) {
        const Selection selected{dc, run.embedded ? m_embedded.get() : m_tahoma.get()};
        SIZE size{};
        GetTextExtentPoint32W(dc, line.data() + run.start, int(run.length), &size);
        // The caller has set TA_BASELINE, so this y is the baseline. x then advances by the run's
        // measured width.
        ExtTextOutW(dc, x, baseline, 0, nullptr, line.data() + run.start, UINT(run.length), nullptr);
        x += int(size.cx);
    }
}

void TextPainter::draw(HDC dc, const std::wstring& text, int x, int y, COLORREF colour, const RECT& clip) const
{
    const Metrics m = metrics(dc);
    // The saved state brings back the clip region, background mode, colour and alignment once
    // drawing ends.
    const SavedDcState saved{dc};
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
    int top = y;
    for (const std::wstring& line : linesOf(text)) {
        drawLine(dc, line, x, top + m.ascent);
        top += m.height;
    }
}

void TextPainter::drawCentred(HDC dc, const std::wstring& line, const RECT& box, COLORREF colour) const
{
    const Metrics m = metrics(dc);
    const int width = lineWidth(dc, line);
    const SavedDcState saved{dc};
    IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
    const int x = box.left + (box.right - box.left - width) / 2;
    const int top = box.top + (box.bottom - box.top - m.height) / 2;
    drawLine(dc, line, x, top + m.ascent);
}
