#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Watches for the modal error box while a handler runs, records what it
// showed, and closes it with OK so the handler can return.
class ErrorBoxWatcher : public QObject
{
    Q_OBJECT

public:
    ErrorBoxWatcher();

    int seen() const { return m_seen; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    QMessageBox::Icon icon() const { return m_icon; }
    QStringList buttons() const { return m_buttons; }
    bool wasApplicationModal() const { return m_modal; }
    QWidget* owner() const { return m_owner; }

private:
    void poll();

    QTimer m_timer;
    int m_seen = 0;
    QString m_title;
    QString m_text;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
    QStringList m_buttons;
    bool m_modal = false;
    QWidget* m_owner = nullptr;
};
