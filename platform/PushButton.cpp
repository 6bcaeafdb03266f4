#include "platform/PushButton.h"

#include "platform/Announcer.h"

#include <QKeyEvent>
#include <QMouseEvent>

PushButton::PushButton(QWidget* parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Made before any handler is connected, so it comes first.
    connect(this, &QAbstractButton::clicked, this, [this] { Announcer::notePress(this); });
}

bool PushButton::event(QEvent* event)
{
    // A hidden button takes no input at all, however the event reached it.
    if (!isVisible() && event->isInputEvent()) {
        event->ignore();
        return true;
    }
    return QPushButton::event(event);
}

void PushButton::keyPressEvent(QKeyEvent* event)
{
    // Outside dialogs a QPushButton ignores Enter; here it presses the button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !event->isAutoRepeat() && isEnabled()) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PushButton::mousePressEvent(QMouseEvent* event)
{
    m_ownsPress = true;
    QPushButton::mousePressEvent(event);
}

void PushButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_ownsPress) {
        event->ignore();
        return;
    }
    // The second click of a real double click: press again.
    QPushButton::mousePressEvent(event);
}

void PushButton::showEvent(QShowEvent* event)
{
    m_ownsPress = false;
    QPushButton::showEvent(event);
}
