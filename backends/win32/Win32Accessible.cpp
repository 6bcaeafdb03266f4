// The window's accessible object (MSAA IAccessible), answered from
// WM_GETOBJECT. Its children are simple elements: the form's controls in
// creation order, then the live region whose name is the last announcement.
#include "Win32Window.h"

#include <oleacc.h>
#include <servprov.h>

namespace {

// {618736E0-3C3D-11CF-810C-00AA00389B71}
const GUID iidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Copies every character of the wide string, with its length passed explicitly, so the BSTR keeps
// text past an embedded null; the client receiving it frees it.
BSTR bstr(const std::wstring& text)
{
    return SysAllocStringLen(text.data(), UINT(text.size()));
}

// {6D5140C1-7436-11CE-8034-00AA006009FA}, defined here as IID_IAccessible is.
const GUID iidServiceProvider = {0x6d5140c1, 0x7436, 0x11ce, {0x80, 0x34, 0x00, 0xaa, 0x00, 0x60, 0x09, 0xfa}};

// Child ids run from 0, the window itself, through 1..n for the form's controls, to n+1 for the
// announcement. One reference count serves both interfaces. Once disconnected, every call that
// needs the window answers RPC_E_DISCONNECTED, since clients can hold the object after the window
// is gone.
class WindowAccessible final : public IAccessible, public IServiceProvider
{
public:
    // The count starts at one, and that reference belongs to the caller of makeWindowAccessible.
    explicit WindowAccessible(Win32Window& window)
        : m_window(&window)
    {
    }

    // Only drops the pointer, so the object lives on for clients that still hold it.
    void disconnect() { m_window = nullptr; }
    Win32Window* window() const { return m_window; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // IUnknown and IDispatch hand out the IAccessible base, so those three queries return the
        // same pointer and COM identity holds.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == iidAccessible) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        if (iid == iidServiceProvider) {
            *out = static_cast<IServiceProvider*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

    // IServiceProvider: UI Automation's proxy asks for the object's
    // IAccessibleEx, through which it finds what MSAA cannot say.
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!m_window)
            return RPC_E_DISCONNECTED;
        if (service != uiaAccessibleExIid())
            return E_NOINTERFACE;
        // The element's own reference is released after the query, so only the reference
        // QueryInterface adds on success stays with the caller.
        IUnknown* element = makeUiaElement(this, CHILDID_SELF);
        const HRESULT found = element->QueryInterface(iid, out);
        element->Release();
        return found;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result comes from the decrement rather than the member, which no longer exists once
        // the object is deleted.
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    // IDispatch: not offered; clients call IAccessible directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        // Zero type infos tells clients not to ask GetTypeInfo.
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        if (!m_window)
            return RPC_E_DISCONNECTED;
        // The parent is the system's standard accessible object for the window itself.
        return AccessibleObjectFromWindow(m_window->handle(), DWORD(OBJID_WINDOW), IID_IDispatch,
                                          reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
    {
        if (!count)
            return E_POINTER;
        if (!m_window)
            return RPC_E_DISCONNECTED;
        *count = announcementChild(m_window->form());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!m_window)
            return RPC_E_DISCONNECTED;
        // The children are simple elements of this object.
        return valid(child) ? S_FALSE : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        if (!m_window || !valid(child))
            return m_window ? E_INVALIDARG : RPC_E_DISCONNECTED;
        const long id = child.lVal;
        if (id == CHILDID_SELF) {
            *name = bstr(toWide(m_window->form().caption()));
            return S_OK;
        }
        if (id == announcementChild(m_window->form())) {
            *name = bstr(m_window->lastAnnouncement());
            return S_OK;
        }
        // Here the id lies between 1 and n, and id 1 is controls()[0].
        const Control& control = controlOf(id);
        switch (control.kind()) {
        case Control::Kind::Image: {
            const auto& image = static_cast<const Image&>(control);
            *name = bstr(toWide(image.accessibleName().empty() ? image.description() : image.accessibleName()));
            break;
        }
        case Control::Kind::Label:
            *name = bstr(toWide(static_cast<const Label&>(control).caption()));
            break;
        case Control::Kind::PushButton:
            *name = bstr(toWide(static_cast<const PushButton&>(control).caption()));
            break;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override
    {
        if (value)
            *value = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        if (!description)
            return E_POINTER;
        *description = nullptr;
        if (!m_window || !valid(child))
            return m_window ? E_INVALIDARG : RPC_E_DISCONNECTED;
        const long id = child.lVal;
        // The window and the announcement have no description, so S_FALSE leaves it null.
        if (id == CHILDID_SELF || id == announcementChild(m_window->form()))
            return S_FALSE;
        const Control& control = controlOf(id);
        if (control.kind() != Control::Kind::Image)
            return S_FALSE;
        *description = bstr(toWide(static_cast<const Image&>(control).accessibleDescription()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!role)
            return E_POINTER;
        // Initialised first, so every failing return still leaves an empty variant.
        VariantInit(role);
        if (!m_window || !valid(child))
            return m_window ? E_INVALIDARG : RPC_E_DISCONNECTED;
        role->vt = VT_I4;
        const long id = child.lVal;
        if (id == CHILDID_SELF)
            role->lVal = ROLE_SYSTEM_CLIENT;
        else if (id == announcementChild(m_window->form()))
            role->lVal = ROLE_SYSTEM_ALERT;
        else
            switch (controlOf(id).kind()) {
            case Control::Kind::Image:
                role->lVal = ROLE_SYSTEM_GRAPHIC;
                break;
            case Control::Kind::Label:
                role->lVal = ROLE_SYSTEM_STATICTEXT;
                break;
            case Control::Kind::PushButton:
                role->lVal = ROLE_SYSTEM_PUSHBUTTON;
                break;
            }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        if (!state)
            return E_POINTER;
        VariantInit(state);
        if (!m_window || !valid(child))
            return m_window ? E_INVALIDARG : RPC_E_DISCONNECTED;
        state->vt = VT_I4;
        const long id = child.lVal;
        HWND window = m_window->handle();
        if (id == CHILDID_SELF) {
            // The window counts as focused only when the system focus is on its own handle, not on
            // one of its button windows.
            state->lVal = STATE_SYSTEM_FOCUSABLE | (GetFocus() == window ? STATE_SYSTEM_FOCUSED : 0);
            return S_OK;
        }
        if (id == announcementChild(m_window->form())) {
            state->lVal = STATE_SYSTEM_READONLY;
            return S_OK;
        }
        const Control& control = controlOf(id);
        // Hidden controls stay children, marked invisible, so the ids of the ones after them never
        // shift.
        long flags = control.isVisible() ? 0 : STATE_SYSTEM_INVISIBLE;
        if (control.kind() == Control::Kind::Label)
            flags |= STATE_SYSTEM_READONLY;
        // A button's window takes the focus, shown or not, as the system's
        // buttons say; a picture takes it while it answers presses.
        if (m_window->buttonWindow(control) || control.takesFocus())
            flags |= STATE_SYSTEM_FOCUSABLE;
        if (m_window->focusedControl() == &control)
            flags |= STATE_SYSTEM_FOCUSED;
        // While the error box shows, anything that answers clicks is reported unavailable.
        if (m_window->form().errorBoxShowing() && control.answersClicks())
            flags |= STATE_SYSTEM_UNAVAILABLE;
        state->lVal = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        if (!help)
            return E_POINTER;
        *help = nullptr;
        if (!m_window || !valid(child))
            return m_window ? E_INVALIDARG : RPC_E_DISCONNECTED;
        // A picture that answers presses says how to press it, as its help
        // for MSAA clients and its help text for UI Automation (Win32Uia.cpp).
        if (!actionable(child.lVal) || controlOf(child.lVal).kind() != Control::Kind::Image)
            return S_FALSE;
        *help = bstr(toWide(static_cast<const Image&>(controlOf(child.lVal)).accessibleDescription()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override
    {
        if (file)
            *file = nullptr;
        if (topic)
            *topic = 0;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override
    {
        if (shortcut)
            *shortcut = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
    {
        if (!focus)
            return E_POINTER;
        VariantInit(focus);
        if (!m_window)
            return RPC_E_DISCONNECTED;
        if (const Control* control = m_window->focusedControl()) {
            focus->vt = VT_I4;
            // The child id comes from the control's place in the form, and is CHILDID_SELF if the
            // control is not among them.
            focus->lVal = accessibleChildOf(m_window->form(), *control);
            return S_OK;
        }
        // With no focused control, the window itself answers only if it holds the system focus;
        // otherwise the focus is elsewhere and the variant stays empty.
        if (GetFocus() == m_window->handle()) {
            focus->vt = VT_I4;
            focus->lVal = CHILDID_SELF;
            return S_OK;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        if (selection)
            VariantInit(selection);
        // Nothing here can be selected, so the selection is always empty.
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        if (!action)
            return E_POINTER;
        *action = nullptr;
        if (!m_window || !valid(child))
            return m_window ? E_INVALIDARG : RPC_E_DISCONNECTED;
        if (!actionable(child.lVal))
            return S_FALSE;
        *action = SysAllocString(controlOf(child.lVal).kind() == Control::Kind::PushButton ? L"Press" : L"Click");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* width, long* height, VARIANT child) override
    {
        if (!x || !y || !width || !height)
            return E_POINTER;
        if (!m_window || !valid(child))
            return m_window ? E_INVALIDARG : RPC_E_DISCONNECTED;
        RECT box{};
        const long id = child.lVal;
        if (id == CHILDID_SELF) {
            GetClientRect(m_window->handle(), &box);
        } else if (id != announcementChild(m_window->form())) {
            const Rect& r = controlOf(id).geometry();
            box = RECT{r.left, r.top, r.left + r.width, r.top + r.height};
        }
        // The RECT's two corners are mapped from client to screen coordinates together.
        MapWindowPoints(m_window->handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&box), 2);
        *x = box.left;
        *y = box.top;
        *width = box.right - box.left;
        *height = box.bottom - box.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* end) override
    {
        if (end)
            VariantInit(end);
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
    {
        if (!child)
            return E_POINTER;
        VariantInit(child);
        if (!m_window)
            return RPC_E_DISCONNECTED;
        POINT point{x, y};
        ScreenToClient(m_window->handle(), &point);
        RECT client{};
        GetClientRect(m_window->handle(), &client);
        // Points outside the client area belong to no child, so the result is S_FALSE with an
        // empty variant.
        if (!PtInRect(&client, point))
            return S_FALSE;
        // The topmost shown control under the point: buttons lie above all.
        const auto& controls = m_window->form().controls();
        long found = CHILDID_SELF;
        // Every control is tested, so the last shown control in creation order containing the
        // point wins. If the controls at index 0 and 2 both cover it, the answer is 3. Right and
        // bottom edges are outside.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const Control& control = *controls[i];
            const Rect& r = control.geometry();
            if (control.isVisible() && point.x >= r.left && point.y >= r.top && point.x < r.left + r.width
                && point.y < r.top + r.height)
                found = long(i + 1);
        }
        child->vt = VT_I4;
        child->lVal = found;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        if (!m_window || !valid(child))
            return m_window ? E_INVALIDARG : RPC_E_DISCONNECTED;
        if (!actionable(child.lVal))
            return DISP_E_MEMBERNOTFOUND;
        // Pressed from the message loop, as a click would be: the press may
        // open the error box, which must not hold the caller.
        m_window->pressLater(std::size_t(child.lVal - 1));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    bool valid(const VARIANT& child) const
    {
        // Only VT_I4 ids from 0 to n+1 are accepted, so three controls allow 0 to 4.
        return child.vt == VT_I4 && child.lVal >= 0 && child.lVal <= announcementChild(m_window->form());
    }
    // Precondition: id lies between 1 and n, which callers ensure through valid() and the checks
    // for self and the announcement.
    const Control& controlOf(long id) const { return *m_window->form().controls()[std::size_t(id - 1)]; }
    // A shown control that something answers: the title picture and the
    // buttons.
    bool actionable(long id) const
    {
        // This rejects the window (0), the announcement (n+1) and anything outside that range
        // before controlOf indexes.
        if (id <= 0 || id >= announcementChild(m_window->form()))
            return false;
        const Control& control = controlOf(id);
        return control.isVisible() && control.answersClicks();
    }

    // This is the creator's reference.
    LONG m_references = 1;
    // Null after disconnect.
    Win32Window* m_window;
};

} // namespace

// Gives other files of the backend the IAccessible IID defined in this file.
const GUID& accessibleIid()
{
    return iidAccessible;
}

IAccessible* makeWindowAccessible(Win32Window& window)
{
    // Returned holding one reference, which the caller owns and releases.
    return new WindowAccessible(window);
}

void disconnectWindowAccessible(IAccessible* accessible)
{
    // The static_cast is unchecked, so the argument must come from makeWindowAccessible.
    static_cast<WindowAccessible*>(accessible)->disconnect();
}

Win32Window* windowOfAccessible(IAccessible* accessible)
{
    return static_cast<WindowAccessible*>(accessible)->window();
}

// A linear search by address: the i-th control is child i+1, and a control not in the form gives
// CHILDID_SELF (0).
long accessibleChildOf(const Form& form, const Control& control)
{
    const auto& controls = form.controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].get() == &control)
            return long(i + 1);
    }
    return CHILDID_SELF;
}

// One past the last control, so n controls put the announcement at n+1, which is also the child
// count.
long announcementChild(const Form& form)
{
    return long(form.controls().size() + 1);
}
