#pragma once

#include "platform/Announcer.h"

#include <QString>
#include <QWidget>

#include <exception>

// Shows the standard error box, modal over owner: error icon, one OK button,
// titled with the running program's name.
void showErrorBox(QWidget* owner, const QString& message);

// The running program file's name up to its first dot.
QString programTitle();

// Text of the exception being handled; call only inside a catch block.
QString currentExceptionMessage();

// Runs one event handler. An exception must never reach Qt's event loop: it
// ends the handler where it was thrown and becomes the error box, and the
// program goes on. A handler that ends well tells the screen reader what it
// changed; a failed one says nothing beyond its error box.
template <typename Handler>
void guarded(QWidget* owner, Handler&& handler) noexcept
{
    try {
        handler();
        Announcer::handlerEnded(owner);
    } catch (...) {
        Announcer::handlerFailed(owner);
        showErrorBox(owner, currentExceptionMessage());
    }
}
