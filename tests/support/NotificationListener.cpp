#include "support/NotificationListener.h"

#include "platform/Announcer.h"

#include <QAccessible>

NotificationListener::NotificationListener(QWidget* window)
{
    Announcer* announcer = Announcer::of(window);
    if (!announcer)
        return;
    m_connection = QObject::connect(announcer, &Announcer::announced, announcer, [this, announcer](const QString& text) {
        // What a screen reader reads: the name of a notification. Anything
        // else shown is not heard as one.
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(announcer);
        if (shown && shown->role() == QAccessible::Notification && shown->text(QAccessible::Name) == text)
            m_heard.append(text);
        else
            m_heard.append(QStringLiteral("(not a notification) ") + text);
    });
}

NotificationListener::~NotificationListener()
{
    QObject::disconnect(m_connection);
}
