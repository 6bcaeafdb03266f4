#pragma once

// What the Win32 backend's parts share: text conversion, the designed fonts
// and the drawing of text over the pictures.
#include "core/Geometry.h"

#include "GdiOwners.h"

#include <windows.h>

#include <string>

// The running program file's name up to its first dot.
std::string programTitle();

std::wstring toWide(const std::string& utf8);
std::string toUtf8(const std::wstring& wide);

// A full path in the extended form ("\\?\C:\...", "\\?\UNC\server\..."),
// which opens at any length; a path already in it, or not full, as it is.
std::wstring extendedLengthPath(const std::wstring& full);

// The fonts of the design. Tahoma draws the characters it has, where it is
// installed; the font built into the program draws the rest (and everything
// where Tahoma is missing, as on the Linux build). GDI does not fall back
// from a system font to a font loaded from memory by itself, so text is
// drawn in runs, each in the font that has its glyphs.
class TextPainter
{
public:
    // Registers the embedded fonts; the program cannot show Japanese without
    // them, so a failure ends it with a message.
    static void loadEmbeddedFonts();

    explicit TextPainter(const Font& font);
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // The box the text needs, lines broken at CR LF only.
    Size extent(HDC dc, const std::wstring& text) const;
    // Draws the text transparently from the top-left corner (x, y) in colour,
    // lines broken at CR LF only, cut at clip.
    void draw(HDC dc, const std::wstring& text, int x, int y, COLORREF colour, const RECT& clip) const;
    // One line centred in box, as a button's caption is.
    void drawCentred(HDC dc, const std::wstring& line, const RECT& box, COLORREF colour) const;
    HFONT primary() const { return m_tahoma ? m_tahoma.get() : m_embedded.get(); }

private:
    int lineWidth(HDC dc, const std::wstring& line) const;
    void drawLine(HDC dc, const std::wstring& line, int x, int baseline) const;
    struct Metrics
    {
        int ascent = 0;
        int height = 0;
    };
    Metrics metrics(HDC dc) const;

    OwnedFont m_tahoma;
    OwnedFont m_embedded;
};

// The game window's class name, by which tests and tools find it.
inline constexpr wchar_t gameWindowClass[] = L"WenderlowGameWindow";

// The game window in the message loop's hands, for IsDialogMessage.
HWND gameWindowForDialogKeys();

// Hands a key that presses controls (Return, the keypad's Enter, Space) to
// the game window's keyboard rules, wherever in the program it was bound:
// the game window, its buttons, the error box. True when the rules took it:
// it then goes no further.
bool keyTakenByGame(const MSG& message);

// One message of the loop, as the program's message loops deliver it: the
// keys that press controls first, then the dialog keys (Tab, Shift+Tab),
// then the window it is bound for.
void deliverMessage(MSG& message);
