#include "backends/qt/HeldKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>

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
            state.down = false;
            state.releasedAt = key->timestamp();
            break;
        }
        const bool repeated = key->isAutoRepeat() || state.down
            || (key->timestamp() != 0 && key->timestamp() == state.releasedAt);
        state.down = true;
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
