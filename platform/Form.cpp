#include "platform/Form.h"

#include "platform/HeldKeys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QResizeEvent>

namespace {

// A main window is a frame to assistive technology, named by its caption, so
// that a screen reader can read the title bar.
QAccessibleInterface* formFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("Form") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

Form::Form(int clientWidth, int clientHeight, QWidget* parent)
    : QWidget(parent)
    , m_designed(clientWidth, clientHeight)
{
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(formFactory);
        return true;
    }();
    // A fixed size also tells the window manager that nothing may resize us.
    setFixedSize(m_designed);
    new HeldKeys(this);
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
        restoreDesignedSize();
}

void Form::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange
        && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        restoreDesignedSize();
}

void Form::restoreDesignedSize()
{
    // Deferred: the window system applies a state change after announcing it,
    // and would otherwise override an immediate resize.
    QMetaObject::invokeMethod(this, [this] {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        if (size() != m_designed)
            resize(m_designed);
    }, Qt::QueuedConnection);
}
