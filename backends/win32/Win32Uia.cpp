// UI Automation: its notification, where the system has it (Windows 10 1709
// and later; Wine has none), looked up at run time so that the program starts
// everywhere; and what its proxy of the window's MSAA object finds beyond
// MSAA through IAccessibleEx: the title's Invoke pattern, keyboard focus and
// help text.
#include "Win32Window.h"

#include <oleacc.h>
#include <oleauto.h>
#include <uiautomationcore.h>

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

namespace {

// The interfaces' ids, defined here as IID_IAccessible is.
const GUID iidAccessibleEx = {0xf8b80ada, 0x2c44, 0x48d0, {0x89, 0xbe, 0x5f, 0xf2, 0x3c, 0x9c, 0xd8, 0x75}};
const GUID iidRawElementProviderSimple = {0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};
const GUID iidInvokeProvider = {0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};

// From UI Automation's headers.
constexpr PATTERNID invokePattern = 10000;
constexpr PROPERTYID hasKeyboardFocus = 30008;
constexpr PROPERTYID isKeyboardFocusable = 30009;
constexpr PROPERTYID helpText = 30013;
constexpr PROPERTYID fullDescription = 30159;
constexpr int appendRuntimeId = 3;
constexpr HRESULT elementNotEnabled = HRESULT(0x80040200);
constexpr HRESULT elementNotAvailable = HRESULT(0x80040201);

VARIANT boolean(bool value)
{
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BOOL;
    out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return out;
}

// One child of the window's accessible object (or the object itself) as UI
// Automation's proxy sees it; what it does not answer, the proxy reads
// through MSAA.
class UiaElement final : public IAccessibleEx, public IRawElementProviderSimple, public IInvokeProvider
{
public:
    UiaElement(IAccessible* owner, long child)
        : m_owner(owner)
        , m_child(child)
    {
        m_owner->AddRef();
    }
    UiaElement(const UiaElement&) = delete;
    UiaElement& operator=(const UiaElement&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == iidAccessibleEx)
            *out = static_cast<IAccessibleEx*>(this);
        else if (iid == iidRawElementProviderSimple)
            *out = static_cast<IRawElementProviderSimple*>(this);
        else if (iid == iidInvokeProvider)
            *out = static_cast<IInvokeProvider*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    // IAccessibleEx
    HRESULT STDMETHODCALLTYPE GetObjectForChild(LONG child, IAccessibleEx** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        Win32Window* window = windowOfAccessible(m_owner);
        if (!window)
            return elementNotAvailable;
        // The children are simple elements, with no children of their own;
        // the live region after the controls has nothing beyond MSAA.
        if (m_child != CHILDID_SELF || child <= 0 || std::size_t(child) > window->form().controls().size())
            return S_OK;
        *out = new UiaElement(m_owner, child);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIAccessiblePair(IAccessible** accessible, LONG* child) override
    {
        if (!accessible || !child)
            return E_POINTER;
        m_owner->AddRef();
        *accessible = m_owner;
        *child = m_child;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = SafeArrayCreateVector(VT_I4, 0, 2);
        if (!*out)
            return E_OUTOFMEMORY;
        LONG at = 0;
        int part = appendRuntimeId;
        SafeArrayPutElement(*out, &at, &part);
        at = 1;
        part = int(m_child);
        SafeArrayPutElement(*out, &at, &part);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConvertReturnedElement(IRawElementProviderSimple* in, IAccessibleEx** out) override
    {
        if (!in || !out)
            return E_POINTER;
        return in->QueryInterface(iidAccessibleEx, reinterpret_cast<void**>(out));
    }

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override
    {
        if (!options)
            return E_POINTER;
        // Called on the window's thread, as the MSAA object is.
        *options = ProviderOptions(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        const Image* image = picture();
        if (!windowOfAccessible(m_owner))
            return elementNotAvailable;
        // A button's window has the system's own; a picture that answers
        // presses is invoked as it is clicked.
        if (pattern == invokePattern && image && image->takesFocus()) {
            *out = static_cast<IInvokeProvider*>(this);
            AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override
    {
        if (!out)
            return E_POINTER;
        VariantInit(out);
        Win32Window* window = windowOfAccessible(m_owner);
        if (!window)
            return elementNotAvailable;
        const Image* image = picture();
        if (!image)
            return S_OK;
        switch (property) {
        case hasKeyboardFocus:
            *out = boolean(window->focusedControl() == image);
            break;
        case isKeyboardFocusable:
            *out = boolean(image->takesFocus());
            break;
        case helpText:
            // How to press it, for a picture that answers presses.
            if (!image->takesFocus())
                break;
            [[fallthrough]];
        case fullDescription: {
            const std::wstring text = toWide(image->accessibleDescription());
            out->vt = VT_BSTR;
            out->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
            break;
        }
        default:
            break;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override
    {
        if (!out)
            return E_POINTER;
        // A child has no window of its own; the proxy hosts the object.
        *out = nullptr;
        return S_OK;
    }

    // IInvokeProvider
    HRESULT STDMETHODCALLTYPE Invoke() override
    {
        Win32Window* window = windowOfAccessible(m_owner);
        if (!window)
            return elementNotAvailable;
        const Image* image = picture();
        if (!image || !image->takesFocus())
            return elementNotEnabled;
        // Pressed from the message loop, as the MSAA default action is.
        window->pressLater(std::size_t(m_child - 1));
        return S_OK;
    }

private:
    ~UiaElement() { m_owner->Release(); }

    // The picture this element is, or nullptr.
    const Image* picture() const
    {
        Win32Window* window = windowOfAccessible(m_owner);
        if (!window || m_child <= 0)
            return nullptr;
        const auto& controls = window->form().controls();
        if (std::size_t(m_child) > controls.size())
            return nullptr;
        const Control& control = *controls[std::size_t(m_child - 1)];
        return control.kind() == Control::Kind::Image ? static_cast<const Image*>(&control) : nullptr;
    }

    LONG m_references = 1;
    IAccessible* m_owner;
    long m_child;
};

} // namespace

const GUID& uiaAccessibleExIid()
{
    return iidAccessibleEx;
}

IUnknown* makeUiaElement(IAccessible* owner, long child)
{
    return static_cast<IAccessibleEx*>(new UiaElement(owner, child));
}
