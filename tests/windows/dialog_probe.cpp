// dialog_probe: reads the dialog windows on the desktop (an installer's
// pages, a message box) from another process, and presses their buttons,
// for the installer's tests (tests/windows/test_installer.py).
//
//   dialog_probe list           one JSON line: every visible top-level window
//                               of the dialog class (#32770), with its title,
//                               process and child windows (class, id, text,
//                               visible, enabled), depth first
//   dialog_probe press HWND ID  posts BM_CLICK to the child with that id of
//                               the dialog HWND (decimal, from list)
#include "WindowText.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string quoted(const std::wstring& wide)
{
    std::string out = "\"";
    for (const unsigned char c : utf8(wide)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::vector<HWND> dialogs()
{
    std::vector<HWND> found;
    EnumWindows([](HWND window, LPARAM list) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != GetCurrentProcessId() && IsWindowVisible(window) && className(window) == L"#32770")
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
    }, LPARAM(&found));
    return found;
}

std::vector<HWND> descendants(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(parent, [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
    }, LPARAM(&found));
    return found;
}

std::string describe(HWND dialog)
{
    DWORD process = 0;
    GetWindowThreadProcessId(dialog, &process);
    std::string out = "{\"hwnd\":" + std::to_string(reinterpret_cast<INT_PTR>(dialog)) +
                      ",\"pid\":" + std::to_string(process) + ",\"title\":" + quoted(windowText(dialog)) +
                      ",\"children\":[";
    bool first = true;
    for (HWND child : descendants(dialog)) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"class\":" + quoted(className(child)) + ",\"id\":" + std::to_string(GetDlgCtrlID(child)) +
               ",\"text\":" + quoted(windowText(child)) +
               ",\"visible\":" + (IsWindowVisible(child) ? "true" : "false") +
               ",\"enabled\":" + (IsWindowEnabled(child) ? "true" : "false") + "}";
    }
    return out + "]}";
}

void print(const std::string& line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wcscmp(argv[1], L"list") == 0) {
        std::string out = "{\"dialogs\":[";
        bool first = true;
        for (HWND dialog : dialogs()) {
            if (!first)
                out += ',';
            first = false;
            out += describe(dialog);
        }
        print(out + "]}");
        return 0;
    }
    if (argc == 4 && std::wcscmp(argv[1], L"press") == 0) {
        const HWND dialog = reinterpret_cast<HWND>(INT_PTR(std::wcstoll(argv[2], nullptr, 10)));
        const int id = int(std::wcstol(argv[3], nullptr, 10));
        HWND button = nullptr;
        for (HWND child : descendants(dialog)) {
            if (GetDlgCtrlID(child) == id && IsWindowVisible(child)) {
                button = child;
                break;
            }
        }
        if (!button) {
            print("{\"error\":\"no visible child with that id\"}");
            return 1;
        }
        // Posted, as a click would come: the press may end the dialog.
        print(std::string("{\"posted\":") + (PostMessageW(button, BM_CLICK, 0, 0) ? "true" : "false") + "}");
        return 0;
    }
    print("{\"error\":\"usage: dialog_probe list | press HWND ID\"}");
    return 2;
}
