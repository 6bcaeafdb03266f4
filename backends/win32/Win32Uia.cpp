// UI Automation's notification, where the system has it (Windows 10 1709 and
// later; Wine has none): looked up at run time so that the program starts
// everywhere.
#include "Win32Window.h"

#include <oleauto.h>

namespace {

struct FreeString
{
    void operator()(BSTR text) const { SysFreeString(text); }
};
struct ReleaseObject
{
    void operator()(IUnknown* object) const { object->Release(); }
};

} // namespace

void raiseUiaNotification(HWND window, const std::wstring& text)
{
    using HostProvider = HRESULT(WINAPI*)(HWND, IUnknown**);
    using RaiseNotification = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);
    static HostProvider hostProvider = nullptr;
    static RaiseNotification raise = nullptr;
    static const bool looked = [] {
        // From the system folder only, never from beside the program.
        HMODULE uia = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (uia) {
            hostProvider = reinterpret_cast<HostProvider>(
                reinterpret_cast<void*>(GetProcAddress(uia, "UiaHostProviderFromHwnd")));
            raise = reinterpret_cast<RaiseNotification>(
                reinterpret_cast<void*>(GetProcAddress(uia, "UiaRaiseNotificationEvent")));
        }
        return true;
    }();
    (void)looked;
    if (!hostProvider || !raise)
        return;
    IUnknown* made = nullptr;
    if (FAILED(hostProvider(window, &made)) || !made)
        return;
    const Owned<IUnknown*, ReleaseObject> provider{made};
    const Owned<BSTR, FreeString> spoken{SysAllocStringLen(text.data(), UINT(text.size()))};
    const Owned<BSTR, FreeString> activity{SysAllocString(L"Wenderlow.announcement")};
    // NotificationKind_ActionCompleted, NotificationProcessing_ImportantMostRecent:
    // each press's news replaces what is still unsaid of the last.
    raise(provider.get(), 2, 1, spoken.get(), activity.get());
}
