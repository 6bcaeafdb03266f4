#include "backends/qt/HeldKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <xcb/xcb.h>

namespace {

bool pressesButtons(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace

HeldKeys::HeldKeys(QObject* parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

HeldKeys::~HeldKeys()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

void HeldKeys::released(State& state, quint64 timestamp)
{
    state.down = false;
    state.releasedAt = timestamp;
}

bool HeldKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only says that another client sent the event.
    if ((event->response_type & 0x7f) != XCB_KEY_RELEASE)
        return false;
    const auto* release = static_cast<const xcb_key_release_event_t*>(message);
    for (State& state : m_keys) {
        if (state.down && state.scanCode == release->detail)
            released(state, release->time);
    }
    return false;
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key event reaches its window first and is then passed on to the
        // focused widget; judging it once, at the window, keeps one verdict
        // per event.
        if (!watched->isWindowType())
            break;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!pressesButtons(key->key()))
            break;
        State& state = m_keys[key->key()];
        if (event->type() == QEvent::KeyRelease) {
            released(state, key->timestamp());
            break;
        }
        const bool repeated = key->isAutoRepeat() || state.down
            || (key->timestamp() != 0 && key->timestamp() == state.releasedAt);
        state.down = true;
        state.scanCode = key->nativeScanCode();
        return repeated;
    }
    case QEvent::ApplicationStateChange:
        // A key released while another program had the keyboard never tells
        // us so.
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
            m_keys.clear();
        break;
    default:
        break;
    }
    return false;
}
