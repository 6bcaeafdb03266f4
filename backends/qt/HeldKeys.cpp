#include "backends/qt/HeldKeys.h"

#include "backends/qt/QtPlatform.h"
#include "core/Form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <utility>

namespace {

std::optional<Key> keyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Enter;
    case Qt::Key_Space:
        return Key::Space;
    default:
        return std::nullopt;
    }
}

} // namespace

HeldKeys::HeldKeys(Form& form, QObject* parent)
    : QObject(parent)
    , m_form(form)
{
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

HeldKeys::~HeldKeys()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(this);
        application->removeEventFilter(this);
    }
}

bool HeldKeys::released(int qtKey, State& state, quint64 timestamp, Control* target)
{
    state.down = false;
    state.releasedUnseen = false;
    state.releasedAt = timestamp;
    return m_form.keyboard().up(*keyOf(qtKey), target);
}

void HeldKeys::releaseKeysUpOnTheServer()
{
    bool anyDown = false;
    for (const State& state : std::as_const(m_keys))
        anyDown = anyDown || state.down;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!anyDown || !x11 || !x11->connection())
        return;
    // libxcb is the X platform plugin's, already loaded when X events come:
    // the program itself does not link it.
    void* library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library)
        return;
    const auto query = reinterpret_cast<decltype(&xcb_query_keymap)>(::dlsym(library, "xcb_query_keymap"));
    const auto reply = reinterpret_cast<decltype(&xcb_query_keymap_reply)>(::dlsym(library, "xcb_query_keymap_reply"));
    xcb_connection_t* connection = x11->connection();
    xcb_query_keymap_reply_t* keymap = query && reply ? reply(connection, query(connection), nullptr) : nullptr;
    ::dlclose(library);
    if (!keymap)
        return;
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        State& state = it.value();
        if (!state.down)
            continue;
        const bool heldOnTheServer = state.scanCode < 256 && (keymap->keys[state.scanCode / 8] & (1 << (state.scanCode % 8)));
        if (!heldOnTheServer) {
            state.releasedUnseen = true;
        } else if (state.releasedUnseen) {
            // Still held after the keyboard went elsewhere and came back:
            // its repeats press nothing.
            state.releasedUnseen = false;
            m_form.keyboard().down(*keyOf(it.key()), true);
        }
    }
    std::free(keymap);
}

Control* HeldKeys::controlOf(const QWidget* widget) const
{
    for (const auto& control : m_form.controls()) {
        if (nativeWidget(*control) == widget)
            return control.get();
    }
    return nullptr;
}

bool HeldKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only says that another client sent the event.
    const auto type = event->response_type & 0x7f;
    if (type == XCB_FOCUS_IN) {
        // The keyboard comes back (after another program's grab, say): a key
        // it let go of meanwhile was released where we could not see it.
        releaseKeysUpOnTheServer();
        return false;
    }
    if (type != XCB_KEY_RELEASE)
        return false;
    const auto* release = static_cast<const xcb_key_release_event_t*>(message);
    for (State& state : m_keys) {
        if (state.down && state.scanCode == release->detail) {
            state.releasedUnseen = true;
            state.releasedAt = release->time;
        }
    }
    return false;
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key event reaches its window first and is then passed on to the
        // widget with the window's focus, and from a widget that ignores it
        // to its parent: judged where the focus is, it gets one verdict.
        // One sent straight to a control goes to that control.
        auto* widget = qobject_cast<QWidget*>(watched);
        Control* target = widget ? controlOf(widget) : nullptr;
        if (!widget || (!target && widget != widget->window()->focusWidget()))
            break;
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const std::optional<Key> key = keyOf(keyEvent->key());
        if (!key)
            break;
        State& state = m_keys[keyEvent->key()];
        if (event->type() == QEvent::KeyRelease) {
            // The release half of a repeat that Qt did mark: still held, and
            // this release was seen.
            if (keyEvent->isAutoRepeat()) {
                state.releasedUnseen = false;
                return true;
            }
            return released(keyEvent->key(), state, keyEvent->timestamp(), target);
        }
        if (state.releasedUnseen)
            released(keyEvent->key(), state, state.releasedAt, nullptr);
        const bool repeated = keyEvent->isAutoRepeat()
            || (keyEvent->timestamp() != 0 && keyEvent->timestamp() == state.releasedAt);
        state.down = true;
        state.scanCode = keyEvent->nativeScanCode();
        return m_form.keyboard().down(*key, repeated, target);
    }
    case QEvent::ApplicationStateChange:
        // A key released while another program had the keyboard never tells
        // us so.
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive) {
            for (State& state : m_keys)
                state.releasedUnseen = state.down;
            m_form.keyboard().lost();
        }
        break;
    default:
        break;
    }
    return false;
}
