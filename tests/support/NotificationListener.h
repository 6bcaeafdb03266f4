#pragma once

#include <QStringList>

class Form;

// Hears the notifications a window gives its screen reader, each as the
// accessible name of a notification at the moment it is shown. Qt's
// offscreen platform has no accessibility bridge to listen at, so this
// listens at the window's announcer; the real-window tests hear Orca itself.
class NotificationListener
{
public:
    explicit NotificationListener(Form& window);
    ~NotificationListener();
    NotificationListener(const NotificationListener&) = delete;
    NotificationListener& operator=(const NotificationListener&) = delete;

    const QStringList& heard() const { return m_heard; }
    QString last() const { return m_heard.isEmpty() ? QString() : m_heard.back(); }
    void clear() { m_heard.clear(); }

private:
    Form& m_window;
    QStringList m_heard;
};
