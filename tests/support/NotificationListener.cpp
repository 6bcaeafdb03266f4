/*
 * Records each announcement the window's announcer makes. It checks, through Qt accessibility,
 * that the announcer widget is a notification whose name is the text that was said; a mismatch is
 * kept with a marker, so a test sees what went wrong.
 */
#include "support/NotificationListener.h"

#include "core/Announcer.h"
#include "core/Form.h"
#include "backends/qt/QtPlatform.h"

#include <QAccessible>

NotificationListener::NotificationListener(Form& window)
    : m_window(window)
{
    Announcer* announcer = window.announcer();
    // Without an announcer nothing is ever heard.
    if (!announcer)
        return;
    announcer->onAnnounced = [this](const std::string& said) {
        // What a screen reader reads: the name of a notification. Anything
        // else shown is not heard as one.
        const QString text = QString::fromStdString(said);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(nativeAnnouncer(m_window));
        if (shown && shown->role() == QAccessible::Notification && shown->text(QAccessible::Name) == text)
            m_heard.append(text);
        else
            m_heard.append(QStringLiteral("(not a notification) ") + text);
    };
}

NotificationListener::~NotificationListener()
{
    // Unhooks the callback, whose captured this would otherwise dangle; the window must outlive
    // the listener.
    if (Announcer* announcer = m_window.announcer())
        announcer->onAnnounced = nullptr;
}
