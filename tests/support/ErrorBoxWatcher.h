#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

// Watches for the modal error box while a handler runs, records what it
// showed, and closes it with OK so the handler can return.
class ErrorBoxWatcher : public QObject
{
    Q_OBJECT

public:
    ErrorBoxWatcher();
    ~ErrorBoxWatcher() override;

    // Whether a watcher is alive, i.e. the running test expects error boxes.
    static bool anyWatching();

    // Runs once, with the next box up and before it is closed: for what a
    // test does while the box is there.
    void whileShown(std::function<void(QMessageBox*)> action) { m_whileShown = std::move(action); }

    int seen() const { return m_seen; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    QString detailedText() const { return m_detailedText; }
    QMessageBox::Icon icon() const { return m_icon; }
    QStringList buttons() const { return m_buttons; }
    bool wasApplicationModal() const { return m_modal; }
    QWidget* owner() const { return m_owner; }
    Qt::TextFormat textFormat() const { return m_format; }
    // Where the box and its OK button were on the screen, and the screen.
    QRect frame() const { return m_frame; }
    QRect okButton() const { return m_okButton; }
    QRect screen() const { return m_screen; }

private:
    void poll();
    void closeWithOk(QMessageBox* box);

    QTimer m_timer;
    int m_seen = 0;
    QString m_title;
    QString m_text;
    QString m_detailedText;
    std::function<void(QMessageBox*)> m_whileShown;
    QPointer<QMessageBox> m_held;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
    QStringList m_buttons;
    bool m_modal = false;
    QWidget* m_owner = nullptr;
    Qt::TextFormat m_format = Qt::AutoText;
    QRect m_frame;
    QRect m_okButton;
    QRect m_screen;
};

// Fails the running test as soon as an error box opens that no
// ErrorBoxWatcher expects, with the box's text, and closes the box so the
// handler returns; without it the box would wait for an OK that never comes.
class UnexpectedErrorBox : public QObject
{
    Q_OBJECT

public:
    // report receives the box's text; by default it fails the running test.
    explicit UnexpectedErrorBox(std::function<void(const QString&)> report = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> m_report;
};
