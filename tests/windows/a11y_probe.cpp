// a11y_probe: reads the game's window from another process, the way a screen
// reader or a test robot does, for the Windows tests (tests/windows/wine.py).
//
// It takes one command a line on standard input, "<ticket> <command> [args]",
// and answers each with one JSON line carrying the ticket. Between answers it
// writes a JSON line for every accessibility event the game raises:
//   {"event": "namechange" | "liveregion" | "alert" | "focus", "child": N, "name": "..."}
//
// Commands:
//   hello              answers {"ok": true}
//   find MS            waits up to MS milliseconds for the game's window
//   tree               the window's accessible children (name, description,
//                      role, state, default action, place), the child that
//                      the window says has the focus, and its child windows
//                      (class, text, visibility, place, focus, drawn pushed)
//   do N               the default action of accessible child N
//   click N            BM_CLICK, posted to child window N (creation order, from 0)
//   window             the window's caption, client size, place and state
//   sync               answers once the game's thread has dealt with every
//                      message posted to it before (see below)
//   paint              has the game paint whatever of its window is invalid,
//                      and answers once it has
//   maximize           asks the window to maximise (WM_SYSCOMMAND SC_MAXIMIZE)
//   box                the game's message box, if one is up: title, text and
//                      buttons with their places, the details if it has any
//   boxok              presses the message box's OK button
//   boxpress ID        presses the message box's button of that id
//   clipboard          the clipboard's text; emptyclipboard empties it
//   keydown VK         whether the key of that virtual-key code is down
//   quit
#include "WindowText.h"

#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// mingw's oleacc library exports IID_IAccessible as code, not as the GUID:
// a QueryInterface for it would always fail. This is the interface's IID.
const GUID accessibleIid = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

const wchar_t gameClass[] = L"WenderlowGameWindow";
constexpr UINT commandMessage = WM_APP + 1;
constexpr UINT endOfInput = WM_APP + 2;

HWND game = nullptr;
DWORD gameProcess = 0;

// One JSON object, written field by field.
class Json
{
public:
    Json& raw(const char* key, const std::string& value)
    {
        if (m_text.size() > 1)
            m_text += ',';
        m_text += quoted(key);
        m_text += ':';
        m_text += value;
        return *this;
    }
    Json& text(const char* key, const std::wstring& value) { return raw(key, quoted(utf8(value))); }
    Json& number(const char* key, long long value) { return raw(key, std::to_string(value)); }
    Json& flag(const char* key, bool value) { return raw(key, value ? "true" : "false"); }
    Json& object(const char* key, const Json& value) { return raw(key, value.str()); }
    Json& list(const char* key, const std::vector<Json>& items)
    {
        std::string joined = "[";
        for (size_t i = 0; i < items.size(); ++i) {
            if (i)
                joined += ',';
            joined += items[i].str();
        }
        joined += ']';
        return raw(key, joined);
    }
    Json& rect(const char* key, const RECT& r)
    {
        std::string list = "[";
        for (const long value : {r.left, r.top, r.right - r.left, r.bottom - r.top}) {
            if (list.size() > 1)
                list += ',';
            list += std::to_string(value);
        }
        list += ']';
        return raw(key, list);
    }
    std::string str() const { return m_text + "}"; }

    static std::string quoted(const std::string& s)
    {
        std::string out = "\"";
        for (const unsigned char c : s) {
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

private:
    std::string m_text = "{";
};

void emit(const Json& json)
{
    const std::string line = json.str() + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
}

RECT clientPlace(HWND parent, HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::vector<HWND> childWindows(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(parent, [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
    }, LPARAM(&found));
    // In creation order, which the ids follow, not in the stacking order
    // that EnumChildWindows gives.
    std::sort(found.begin(), found.end(), [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
    return found;
}

bool findGame()
{
    if (game && IsWindow(game))
        return true;
    game = FindWindowW(gameClass, nullptr);
    if (game)
        GetWindowThreadProcessId(game, &gameProcess);
    return game != nullptr;
}

std::wstring bstrText(BSTR text)
{
    std::wstring out = text ? std::wstring(text, SysStringLen(text)) : L"";
    SysFreeString(text);
    return out;
}

// What one accessible element says about itself: the element is acc's
// child `child`, or acc itself for CHILDID_SELF.
Json describe(IAccessible* acc, long child, HWND window)
{
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = child;
    Json out;
    out.number("child", child);
    BSTR text = nullptr;
    if (acc->get_accName(id, &text) == S_OK)
        out.text("name", bstrText(text));
    else
        out.raw("name", "null");
    text = nullptr;
    if (acc->get_accDescription(id, &text) == S_OK)
        out.text("description", bstrText(text));
    VARIANT value;
    VariantInit(&value);
    if (acc->get_accRole(id, &value) == S_OK && value.vt == VT_I4)
        out.number("role", value.lVal);
    VariantClear(&value);
    if (acc->get_accState(id, &value) == S_OK && value.vt == VT_I4)
        out.number("state", value.lVal);
    VariantClear(&value);
    text = nullptr;
    if (acc->get_accDefaultAction(id, &text) == S_OK)
        out.text("action", bstrText(text));
    else
        out.raw("action", "null");
    long x = 0, y = 0, w = 0, h = 0;
    if (acc->accLocation(&x, &y, &w, &h, id) == S_OK) {
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        out.rect("place", RECT{x - origin.x, y - origin.y, x - origin.x + w, y - origin.y + h});
    }
    return out;
}

IAccessible* windowAccessible(HRESULT& status)
{
    IAccessible* acc = nullptr;
    status = AccessibleObjectFromWindow(game, DWORD(OBJID_CLIENT), accessibleIid, reinterpret_cast<void**>(&acc));
    return SUCCEEDED(status) ? acc : nullptr;
}

Json tree()
{
    Json out;
    HRESULT status = S_OK;
    IAccessible* acc = windowAccessible(status);
    if (!acc)
        return out.text("error", L"AccessibleObjectFromWindow failed: 0x" + std::to_wstring(unsigned(status)));
    out.object("window", describe(acc, CHILDID_SELF, game));
    long count = 0;
    acc->get_accChildCount(&count);
    std::vector<Json> children;
    for (long i = 1; i <= count; ++i) {
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = i;
        IDispatch* object = nullptr;
        // A child that is an object of its own answers for itself.
        if (acc->get_accChild(id, &object) == S_OK && object) {
            IAccessible* own = nullptr;
            if (SUCCEEDED(object->QueryInterface(accessibleIid, reinterpret_cast<void**>(&own)))) {
                children.push_back(describe(own, CHILDID_SELF, game).number("index", i).flag("object", true));
                own->Release();
            }
            object->Release();
            continue;
        }
        children.push_back(describe(acc, i, game).number("index", i));
    }
    // What a screen reader asks for where the focus is: a child's id, 0 for
    // the window itself, null for neither.
    VARIANT focus;
    VariantInit(&focus);
    if (acc->get_accFocus(&focus) == S_OK && focus.vt == VT_I4)
        out.number("focus", focus.lVal);
    else
        out.raw("focus", "null");
    VariantClear(&focus);
    acc->Release();
    out.list("children", children);

    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(game, nullptr), &thread);
    std::vector<Json> windows;
    for (HWND child : childWindows(game)) {
        windows.push_back(Json()
                              .text("class", className(child))
                              .text("text", windowText(child))
                              .flag("visible", IsWindowVisible(child) != 0)
                              .flag("enabled", IsWindowEnabled(child) != 0)
                              .flag("focused", thread.hwndFocus == child)
                              .flag("pushed", (SendMessageW(child, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0)
                              .number("id", GetDlgCtrlID(child))
                              .rect("place", clientPlace(game, child)));
    }
    return out.list("windows", windows);
}

Json windowState()
{
    RECT client{}, outer{};
    GetClientRect(game, &client);
    GetWindowRect(game, &outer);
    DWORD_PTR big = 0, small = 0;
    SendMessageTimeoutW(game, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 5000, &big);
    SendMessageTimeoutW(game, WM_GETICON, ICON_SMALL, 0, SMTO_ABORTIFHUNG, 5000, &small);
    const HICON classIcon = HICON(GetClassLongPtrW(game, GCLP_HICON));
    return Json()
        .text("caption", windowText(game))
        .number("width", client.right)
        .number("height", client.bottom)
        .rect("outer", outer)
        .flag("zoomed", IsZoomed(game) != 0)
        .flag("iconic", IsIconic(game) != 0)
        .flag("enabled", IsWindowEnabled(game) != 0)
        .flag("foreground", GetForegroundWindow() == game)
        .number("style", static_cast<long long>(GetWindowLongPtrW(game, GWL_STYLE)))
        .flag("icon", big || classIcon)
        .flag("smallIcon", small != 0);
}

HWND findMessageBox();

// The dialog box class: MessageBoxW makes one of these.
HWND findMessageBox()
{
    struct Search
    {
        HWND found = nullptr;
    } search;
    EnumWindows([](HWND window, LPARAM context) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == gameProcess && window != game && IsWindowVisible(window) && className(window) == L"#32770") {
            reinterpret_cast<Search*>(context)->found = window;
            return FALSE;
        }
        return TRUE;
    }, LPARAM(&search));
    return search.found;
}

Json messageBox()
{
    Json out;
    HWND box = findMessageBox();
    if (!box)
        return out.flag("found", false);
    std::vector<Json> buttons;
    std::wstring text;
    RECT textPlace{};
    bool icon = false;
    Json details;
    for (HWND child : childWindows(box)) {
        const std::wstring kind = className(child);
        RECT childPlace{};
        GetWindowRect(child, &childPlace);
        if (kind == L"Button") {
            buttons.push_back(Json()
                                  .text("text", windowText(child))
                                  .number("id", GetDlgCtrlID(child))
                                  .flag("visible", IsWindowVisible(child) != 0)
                                  .rect("place", childPlace));
        } else if (kind == L"Static" && (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            icon = true;
        } else if (kind == L"Static" && GetDlgCtrlID(child) == 0xFFFF) {
            text = windowText(child);
            textPlace = childPlace;
        } else if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
            // A box's details: the whole message.
            details.text("text", windowText(child)).flag("visible", IsWindowVisible(child) != 0).rect("place", childPlace);
        }
    }
    RECT place{};
    GetWindowRect(box, &place);
    if (details.str() != "{}")
        out.object("details", details);
    return out.flag("found", true)
        .text("title", windowText(box))
        .text("text", text)
        .rect("textPlace", textPlace)
        .flag("icon", icon)
        .flag("ownedByGame", GetWindow(box, GW_OWNER) == game)
        .flag("gameEnabled", IsWindowEnabled(game) != 0)
        .rect("place", place)
        .list("buttons", buttons);
}

void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (!game || window != game)
        return;
    const char* kind = event == EVENT_OBJECT_LIVEREGIONCHANGED ? "liveregion"
                     : event == EVENT_OBJECT_NAMECHANGE        ? "namechange"
                     : event == EVENT_OBJECT_FOCUS             ? "focus"
                                                               : "alert";
    Json out;
    out.raw("event", Json::quoted(kind)).number("object", object).number("child", child);
    IAccessible* acc = nullptr;
    VARIANT id;
    VariantInit(&id);
    if (AccessibleObjectFromEvent(window, DWORD(object), DWORD(child), &acc, &id) == S_OK && acc) {
        BSTR name = nullptr;
        if (acc->get_accName(id, &name) == S_OK)
            out.text("name", bstrText(name));
        acc->Release();
    }
    VariantClear(&id);
    emit(out);
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = line.find(' ', at);
        const std::string word = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!word.empty())
            out.push_back(word);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return out;
}

long number(const std::vector<std::string>& args, size_t i, long fallback)
{
    return args.size() > i ? std::strtol(args[i].c_str(), nullptr, 10) : fallback;
}

// Runs one command; false when the probe is to end.
bool perform(const std::string& line)
{
    const std::vector<std::string> args = words(line);
    if (args.size() < 2)
        return true;
    const std::string& command = args[1];
    Json out;
    out.raw("ticket", args[0]);
    if (command == "quit") {
        emit(out.flag("ok", true));
        return false;
    }
    if (command == "hello") {
        emit(out.flag("ok", true));
        return true;
    }
    if (command == "find") {
        const DWORD until = GetTickCount() + DWORD(number(args, 2, 10000));
        while (!findGame() && GetTickCount() < until)
            Sleep(50);
        if (findGame())
            emit(out.number("hwnd", static_cast<long long>(reinterpret_cast<INT_PTR>(game))).number("pid", gameProcess));
        else
            emit(out.text("error", L"no window of class WenderlowGameWindow"));
        return true;
    }
    if (!findGame()) {
        emit(out.text("error", L"no game window"));
        return true;
    }
    if (command == "tree") {
        emit(out.object("tree", tree()));
    } else if (command == "window") {
        emit(out.object("window", windowState()));
    } else if (command == "sync") {
        // A call on the game's accessible object reaches its thread as a
        // message posted to it (COM in a single-threaded apartment), so it
        // is answered after every message posted there before it.
        HRESULT status = S_OK;
        IAccessible* acc = windowAccessible(status);
        if (!acc) {
            emit(out.text("error", L"AccessibleObjectFromWindow failed: 0x" + std::to_wstring(unsigned(status))));
            return true;
        }
        long count = 0;
        status = acc->get_accChildCount(&count);
        acc->Release();
        emit(out.number("hr", long(status)).number("children", count));
    } else if (command == "paint") {
        // Sends the game's thread its WM_PAINT and waits for it.
        emit(out.flag("ok", RedrawWindow(game, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN) != 0));
    } else if (command == "box") {
        emit(out.object("box", messageBox()));
    } else if (command == "boxok") {
        // The box's OK, pressed as its button would be.
        HWND box = findMessageBox();
        HWND ok = box ? GetDlgItem(box, IDOK) : nullptr;
        emit(out.flag("posted", ok && PostMessageW(ok, BM_CLICK, 0, 0)));
    } else if (command == "boxpress") {
        // One of the box's buttons by its id, pressed as a click would.
        HWND box = findMessageBox();
        HWND button = box ? GetDlgItem(box, int(number(args, 2, 0))) : nullptr;
        emit(out.flag("posted", button && PostMessageW(button, BM_CLICK, 0, 0)));
    } else if (command == "clipboard") {
        std::wstring text;
        if (OpenClipboard(nullptr)) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* at = static_cast<const wchar_t*>(GlobalLock(data))) {
                    text = at;
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
        }
        emit(out.text("text", text));
    } else if (command == "emptyclipboard") {
        const bool emptied = OpenClipboard(nullptr) && EmptyClipboard();
        CloseClipboard();
        emit(out.flag("emptied", emptied));
    } else if (command == "keydown") {
        // Whether the system holds the key (a virtual-key code) down.
        emit(out.flag("down", (GetAsyncKeyState(int(number(args, 2, 0))) & 0x8000) != 0));
    } else if (command == "maximize") {
        PostMessageW(game, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        emit(out.flag("ok", true));
    } else if (command == "do") {
        HRESULT status = S_OK;
        IAccessible* acc = windowAccessible(status);
        if (!acc) {
            emit(out.text("error", L"no accessible object"));
            return true;
        }
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = number(args, 2, 0);
        status = acc->accDoDefaultAction(id);
        acc->Release();
        emit(out.number("hr", long(status)));
    } else if (command == "click") {
        const std::vector<HWND> children = childWindows(game);
        const long index = number(args, 2, -1);
        if (index < 0 || size_t(index) >= children.size()) {
            emit(out.text("error", L"no such child window"));
            return true;
        }
        // Posted, as a robot would: the press may open a modal box.
        emit(out.flag("posted", PostMessageW(children[size_t(index)], BM_CLICK, 0, 0) != 0));
    } else {
        emit(out.text("error", L"unknown command"));
    }
    return true;
}

DWORD WINAPI readInput(void* mainThread)
{
    const DWORD target = DWORD(reinterpret_cast<UINT_PTR>(mainThread));
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            auto* line = new std::string(pending.substr(0, end));
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            pending.erase(0, end + 1);
            PostThreadMessageW(target, commandMessage, 0, reinterpret_cast<LPARAM>(line));
        }
    }
    PostThreadMessageW(target, endOfInput, 0, 0);
    return 0;
}

} // namespace

int wmain()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The thread's message queue must exist before the reader posts to it.
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    const DWORD events[] = {EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_SYSTEM_ALERT,
                            EVENT_OBJECT_FOCUS};
    for (const DWORD event : events)
        SetWinEventHook(event, event, nullptr, onEvent, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    CreateThread(nullptr, 0, readInput, reinterpret_cast<void*>(UINT_PTR(GetCurrentThreadId())), 0, nullptr);

    bool running = true;
    while (running && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == commandMessage) {
            auto* line = reinterpret_cast<std::string*>(message.lParam);
            running = perform(*line);
            delete line;
        } else if (message.hwnd == nullptr && message.message == endOfInput) {
            running = false;
        } else {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    CoUninitialize();
    return 0;
}
