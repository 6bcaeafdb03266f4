// The error box on Windows: a dialog laid out by the shared rules of
// core/ErrorBoxLayout, with its own modal loop.
#include "Win32ErrorBox.h"

#include "Win32Platform.h"
#include "core/ErrorBoxLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The ids a message box's parts have, so that what reads a message box
// (a screen reader, a test) reads this one the same way.
constexpr int iconId = 0x14;
constexpr int textId = 0xFFFF;
constexpr int detailsButtonId = 100;
constexpr int detailsId = 101;

constexpr DWORD boxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD boxExStyle = WS_EX_DLGMODALFRAME;

// In pixels at 96 dots an inch: the program leaves the screen's resolution
// to the system, which enlarges the box with the rest.
constexpr int padding = 12;
constexpr int iconGap = 12;
constexpr int rowGap = 12;
constexpr int buttonGap = 6;
constexpr int leastButtonWidth = 75;
constexpr int detailsLines = 8;
constexpr int leastDetailsLines = 2;

const wchar_t showDetails[] = L"Show Details...";
const wchar_t hideDetails[] = L"Hide Details...";

struct Box
{
    HWND owner = nullptr;
    std::wstring title;
    ErrorReport report;
    OwnedFont font;
    HWND window = nullptr;
    HWND icon = nullptr;
    HWND text = nullptr;
    HWND details = nullptr;
    HWND detailsButton = nullptr;
    HWND ok = nullptr;
    bool detailsShown = false;
    bool done = false;
    // What the text shows, line by line, and the height of a line.
    std::vector<std::wstring> lines;
    int lineHeight = 0;
};

// Where the box's parts go, in its client area, and the box on the screen.
struct Layout
{
    std::string shown;
    std::vector<std::wstring> lines;
    int lineHeight = 0;
    RECT icon{}, text{}, details{}, detailsButton{}, ok{};
    RECT window{};
};

RECT rectOf(int left, int top, int width, int height)
{
    return RECT{left, top, left + width, top + height};
}

Layout layOut(const Box& box, bool centred)
{
    Layout layout;
    const WindowDc boxDc{box.window};
    const HDC dc = boxDc.get();
    const Selection font{dc, box.font.get()};
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    layout.lineHeight = int(metrics.tmHeight);
    const TextWidth measure = [&](std::string_view utf8) {
        const std::wstring wide = toWide(std::string(utf8));
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.data(), int(wide.size()), &size);
        return int(size.cx);
    };
    const auto captionWidth = [&](const wchar_t* caption) {
        SIZE size{};
        GetTextExtentPoint32W(dc, caption, int(std::wcslen(caption)), &size);
        return std::max(leastButtonWidth, int(size.cx) + 2 * padding);
    };

    // The work area of the screen the game is on, and the frame around the box.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(box.owner ? box.owner : box.window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    const Size screen{work.right - work.left, work.bottom - work.top};
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, boxStyle, FALSE, boxExStyle);
    const Size frameSize{frame.right - frame.left, frame.bottom - frame.top};
    const Size margin = errorBoxMargin(screen);
    const Size room{screen.width - 2 * margin.width - frameSize.width,
                    screen.height - 2 * margin.height - frameSize.height};

    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    const int buttonHeight = std::max(23, layout.lineHeight + 10);
    const int okWidth = captionWidth(L"OK");
    const int detailsButtonWidth = std::max(captionWidth(showDetails), captionWidth(hideDetails));
    const int besideText = padding + iconWidth + iconGap + padding;
    const std::string& full = box.report.message;
    const int width = errorBoxTextWidth(widestLine(full, measure), widestWord(full, measure), screen.width, room.width,
                                        besideText);
    const int edges = 2 * GetSystemMetrics(SM_CYEDGE) + 4;
    const auto heightWith = [&](std::size_t lines, int detailsHeight) {
        return padding + std::max(iconHeight, int(lines) * layout.lineHeight) + rowGap
            + (detailsHeight > 0 ? detailsHeight + rowGap : 0) + buttonHeight + padding;
    };
    // Shown, the details keep at least a few lines of their own.
    const int leastDetails = box.detailsShown ? leastDetailsLines * layout.lineHeight + edges : 0;
    layout.shown = fittingErrorMessage(box.report, [&](const std::string& text) {
        return heightWith(brokenLines(text, width, measure).size(), leastDetails) <= room.height;
    });
    for (const std::string& line : brokenLines(layout.shown, width, measure))
        layout.lines.push_back(toWide(line));

    const bool withDetails = layout.shown != full || box.detailsButton;
    const int buttonsWidth = okWidth + (withDetails ? buttonGap + detailsButtonWidth : 0);
    const int clientWidth = std::max(besideText + width, padding + buttonsWidth + padding);
    int detailsHeight = 0;
    if (box.detailsShown) {
        const int left = room.height - heightWith(layout.lines.size(), 0) - rowGap;
        detailsHeight = std::clamp(left, leastDetails, detailsLines * layout.lineHeight + edges);
    }
    const int clientHeight = heightWith(layout.lines.size(), detailsHeight);

    // Beside a taller icon the text stands in the middle, as a message box's does.
    const int textHeight = int(layout.lines.size()) * layout.lineHeight;
    const int rowHeight = std::max(iconHeight, textHeight);
    layout.icon = rectOf(padding, padding + (rowHeight - iconHeight) / 2, iconWidth, iconHeight);
    layout.text = rectOf(padding + iconWidth + iconGap, padding + (rowHeight - textHeight) / 2, width, textHeight);
    layout.details = rectOf(padding, padding + rowHeight + rowGap, clientWidth - 2 * padding, detailsHeight);
    const int buttonsTop = clientHeight - padding - buttonHeight;
    layout.ok = rectOf(clientWidth - padding - okWidth, buttonsTop, okWidth, buttonHeight);
    layout.detailsButton = rectOf(layout.ok.left - buttonGap - detailsButtonWidth, buttonsTop, detailsButtonWidth,
                                  buttonHeight);

    // Over the game's window where it can be, wholly within the work area.
    const Size outer{clientWidth + frameSize.width, clientHeight + frameSize.height};
    POINT place{};
    RECT now{};
    if (!centred && GetWindowRect(box.window, &now)) {
        place = {now.left, now.top};
    } else {
        RECT over = work;
        if (box.owner && IsWindowVisible(box.owner) && !IsIconic(box.owner))
            GetWindowRect(box.owner, &over);
        place = {(over.left + over.right - outer.width) / 2, (over.top + over.bottom - outer.height) / 2};
    }
    place.x = std::max(work.left, std::min(place.x, work.right - outer.width));
    place.y = std::max(work.top, std::min(place.y, work.bottom - outer.height));
    layout.window = rectOf(place.x, place.y, outer.width, outer.height);
    return layout;
}

HWND makeChild(const Box& box, const wchar_t* kind, const wchar_t* text, DWORD style, int id, HWND after)
{
    HWND child = CreateWindowExW(0, kind, text, WS_CHILD | style, 0, 0, 0, 0, box.window,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, WPARAM(box.font.get()), FALSE);
    // The focus keys go through the parts in the order they are made.
    SetWindowPos(child, after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return child;
}

void place(HWND child, const RECT& r)
{
    if (child)
        SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void apply(Box& box, bool centred)
{
    const Layout layout = layOut(box, centred);
    const bool shortened = layout.shown != box.report.message;
    if (shortened && !box.detailsButton) {
        // The whole message, to read and to copy.
        box.details = makeChild(box, L"EDIT", toWide(box.report.message).c_str(),
                                WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                detailsId, box.text);
        box.detailsButton = makeChild(box, L"BUTTON", showDetails, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                      detailsButtonId, box.details);
        SetWindowPos(box.ok, box.detailsButton, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    box.lines = layout.lines;
    box.lineHeight = layout.lineHeight;
    SetWindowTextW(box.text, toWide(layout.shown).c_str());
    place(box.icon, layout.icon);
    place(box.text, layout.text);
    place(box.details, layout.details);
    place(box.detailsButton, layout.detailsButton);
    place(box.ok, layout.ok);
    if (box.details)
        ShowWindow(box.details, box.detailsShown ? SW_SHOWNA : SW_HIDE);
    const RECT& w = layout.window;
    SetWindowPos(box.window, nullptr, w.left, w.top, w.right - w.left, w.bottom - w.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(box.text, nullptr, TRUE);
}

// The box as a message box's text is copied: its title, the whole message
// and its button.
void copyToClipboard(const Box& box)
{
    const std::wstring rule = L"---------------------------\r\n";
    const std::wstring text = rule + box.title + L"\r\n" + rule + toWide(box.report.message) + L"\r\n" + rule
        + L"OK   \r\n" + rule;
    if (!OpenClipboard(box.window))
        return;
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* at = GlobalLock(memory)) {
            std::memcpy(at, text.c_str(), bytes);
            GlobalUnlock(memory);
            // The clipboard owns the memory from here on, and only then.
            if (!SetClipboardData(CF_UNICODETEXT, memory))
                GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

void drawText(const Box& box, const DRAWITEMSTRUCT& item)
{
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_3DFACE));
    const Selection font{item.hDC, box.font.get()};
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
    SetTextAlign(item.hDC, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    int top = item.rcItem.top;
    for (const std::wstring& line : box.lines) {
        ExtTextOutW(item.hDC, item.rcItem.left, top, ETO_CLIPPED, &item.rcItem, line.data(), UINT(line.size()),
                    nullptr);
        top += box.lineHeight;
    }
}

INT_PTR CALLBACK boxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* box = reinterpret_cast<Box*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, LONG_PTR(box));
        box->window = window;
        SetWindowTextW(window, box->title.c_str());
        box->icon = makeChild(*box, L"STATIC", nullptr, WS_VISIBLE | SS_ICON, iconId, nullptr);
        SendMessageW(box->icon, STM_SETICON, WPARAM(LoadIconW(nullptr, IDI_ERROR)), 0);
        box->text = makeChild(*box, L"STATIC", toWide(box->report.message).c_str(), WS_VISIBLE | SS_OWNERDRAW,
                              textId, box->icon);
        box->ok = makeChild(*box, L"BUTTON", L"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, box->text);
        SendMessageW(window, DM_SETDEFID, IDOK, 0);
        apply(*box, true);
        SetFocus(box->ok);
        return FALSE; // the focus is set
    }
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!box)
        return FALSE;
    switch (message) {
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlID != UINT(textId))
            return FALSE;
        drawText(*box, item);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            box->done = true;
            return TRUE;
        case detailsButtonId:
            if (HIWORD(wParam) == BN_CLICKED) {
                box->detailsShown = !box->detailsShown;
                SetWindowTextW(box->detailsButton, box->detailsShown ? hideDetails : showDetails);
                apply(*box, false);
            }
            return TRUE;
        default:
            return FALSE;
        }
    case WM_COPY:
        copyToClipboard(*box);
        return TRUE;
    case WM_CLOSE:
        box->done = true;
        return TRUE;
    default:
        return FALSE;
    }
}

bool isCopyKey(const MSG& message)
{
    return message.message == WM_KEYDOWN && (message.wParam == 'C' || message.wParam == VK_INSERT)
        && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_SHIFT) >= 0;
}

} // namespace

void showErrorDialog(HWND owner, const std::wstring& title, const ErrorReport& report)
{
    Box box;
    box.owner = owner;
    box.title = title;
    box.report = report;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    box.font.reset(CreateFontIndirectW(&metrics.lfMessageFont));

    // A dialog without controls of its own: they are made as it starts.
    struct alignas(4) Template
    {
        DLGTEMPLATE dialog;
        WORD menu, windowClass, title;
    } shape{};
    shape.dialog.style = boxStyle;
    shape.dialog.dwExtendedStyle = boxExStyle;

    // Modal over the game's window, which takes no click or key until the
    // box is closed.
    const bool ownerWasEnabled = owner && !EnableWindow(owner, FALSE);
    HWND window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &shape.dialog, owner, &boxProc,
                                             LPARAM(&box));
    if (!window) {
        if (ownerWasEnabled)
            EnableWindow(owner, TRUE);
        // Without a box of our own the system's says it all the same.
        MessageBoxW(owner, toWide(report.message).c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_APPLMODAL);
        return;
    }
    MessageBeep(MB_ICONHAND);
    ShowWindow(window, SW_SHOW);

    bool quit = false;
    WPARAM quitCode = 0;
    MSG message;
    while (!box.done && IsWindow(window)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The program is to end: the box goes, and so does the loop above it.
            quit = true;
            quitCode = message.wParam;
            break;
        }
        if (got < 0)
            break;
        // Enter and Space are the form's first: a held key that opened the
        // box must not answer it, and a fresh one is the box's own.
        if (keyTakenByGame(message))
            continue;
        if (isCopyKey(message) && message.hwnd != box.details
            && (message.hwnd == window || IsChild(window, message.hwnd))) {
            copyToClipboard(box);
            continue;
        }
        if (IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The game's window is enabled first, so that it takes the activation back.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (IsWindow(window))
        DestroyWindow(window);
    if (quit)
        PostQuitMessage(int(quitCode));
}
