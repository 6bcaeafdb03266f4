#include "support/ErrorBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>

ErrorBoxWatcher::ErrorBoxWatcher()
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ErrorBoxWatcher::poll);
    m_timer.start();
}

void ErrorBoxWatcher::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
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
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->close();
}
