#include "backends/qt/Widgets.h"

#include <QMouseEvent>

ButtonWidget::ButtonWidget(PushButton& control, QWidget* parent)
    : QPushButton(QString::fromStdString(control.caption()), parent)
    , m_control(control)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { m_control.press(); });
}

bool ButtonWidget::event(QEvent* event)
{
    // A hidden button takes no input at all, however the event reached it.
    if (!isVisible() && event->isInputEvent()) {
        event->ignore();
        return true;
    }
    return QPushButton::event(event);
}

void ButtonWidget::mousePressEvent(QMouseEvent* event)
{
    m_ownsPress = true;
    QPushButton::mousePressEvent(event);
}

void ButtonWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_ownsPress) {
        event->ignore();
        return;
    }
    // The second click of a real double click: press again.
    QPushButton::mousePressEvent(event);
}

void ButtonWidget::showEvent(QShowEvent* event)
{
    m_ownsPress = false;
    QPushButton::showEvent(event);
}
