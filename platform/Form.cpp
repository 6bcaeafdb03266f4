#include "platform/Form.h"

#include <QResizeEvent>

Form::Form(int clientWidth, int clientHeight, QWidget* parent)
    : QWidget(parent)
    , m_designed(clientWidth, clientHeight)
{
    // A fixed size also tells the window manager that nothing may resize us.
    setFixedSize(m_designed);
}

void Form::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size() == m_designed)
        return;
    int width = event->size().width();
    int height = event->size().height();
    bool allow = true;
    if (canResize)
        canResize(this, width, height, allow);
    if (!allow)
        resize(m_designed);
}
