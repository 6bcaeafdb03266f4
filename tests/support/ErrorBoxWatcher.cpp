#include "support/ErrorBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTest>

#include <utility>

namespace {
int watchersAlive = 0;
}

ErrorBoxWatcher::ErrorBoxWatcher()
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ErrorBoxWatcher::poll);
    m_timer.start();
    ++watchersAlive;
}

ErrorBoxWatcher::~ErrorBoxWatcher()
{
    --watchersAlive;
}

bool ErrorBoxWatcher::anyWatching()
{
    return watchersAlive > 0;
}

void ErrorBoxWatcher::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == m_held)
        return;
    ++m_seen;
    m_title = box->windowTitle();
    m_text = box->text();
    m_icon = box->icon();
    m_buttons.clear();
    for (QAbstractButton* button : box->buttons())
        m_buttons << button->text();
    m_modal = box->isModal() && box->windowModality() == Qt::ApplicationModal;
    m_owner = box->parentWidget();
    m_format = box->textFormat();
    m_frame = box->frameGeometry();
    m_screen = box->screen()->availableGeometry();
    m_detailedText = box->detailedText();
    if (auto action = std::exchange(m_whileShown, {})) {
        // Run from the box's own event loop, not from here: Qt fires no timer
        // within its own handler, and a second box that opens meanwhile must
        // be seen, and closed, by the polling.
        m_held = box;
        QTimer::singleShot(0, box, [this, box, action] {
            action(box);
            m_held = nullptr;
            closeWithOk(box);
        });
        return;
    }
    closeWithOk(box);
}

void ErrorBoxWatcher::closeWithOk(QMessageBox* box)
{
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        m_okButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        ok->click();
    }
    else
        box->close();
}

UnexpectedErrorBox::UnexpectedErrorBox(std::function<void(const QString&)> report)
    : m_report(report ? std::move(report) : [](const QString& text) {
        QTest::qFail(qPrintable(QStringLiteral("an error box the test did not expect: ") + text), __FILE__, __LINE__);
    })
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool UnexpectedErrorBox::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() != QEvent::Show || !box || ErrorBoxWatcher::anyWatching())
        return false;
    // The box is shown before its own event loop runs; close it from there.
    QMetaObject::invokeMethod(box, [this, box] {
        m_report(box->text());
        box->close();
    }, Qt::QueuedConnection);
    return false;
}
