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
    if (event->button() == Qt::LeftButton && !formOf(m_control).mouse().down(m_control, 1)) {
        event->ignore();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void ButtonWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !formOf(m_control).mouse().down(m_control, 2)) {
        event->ignore();
        return;
    }
    // The second click of a double click on this button: press again.
    QPushButton::mousePressEvent(event);
}
