#include "backends/qt/Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// The screen reader speaks a notification's name when it is shown.
QAccessibleInterface* announcerFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("AnnouncerWidget") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

AnnouncerWidget::AnnouncerWidget(QWidget* window)
    : QWidget(window)
{
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(announcerFactory);
        return true;
    }();
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AnnouncerWidget::announce(const QString& text)
{
    setAccessibleName(text);
    // Showing a notification is what makes the screen reader speak it.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
