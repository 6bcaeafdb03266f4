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

// Shows the error box for the exception being handled; call only inside a
// catch block. A picture's path that would not fit on the screen is shortened
// in its middle, and the whole message is the box's detailed text.
void showCurrentError(QWidget* owner);

// Whether an error box is up.
bool errorBoxIsUp();

// Runs one event handler. An exception must never reach Qt's event loop: it
// ends the handler where it was thrown and becomes the error box, and the
// program goes on. A handler that ends well tells the screen reader what it
// changed; a failed one says nothing beyond its error box.
//
// While an error box is up no handler runs. The box blocks the mouse and the
// keys, but a screen reader's press action, or an event sent straight to a
// control, still reaches it; such a press changes nothing and says nothing
// (the announcer forgets it), and no second box can stack on the first.
template <typename Handler>
void guarded(QWidget* owner, Handler&& handler) noexcept
{
    if (errorBoxIsUp()) {
        Announcer::handlerFailed(owner);
        return;
    }
    try {
        handler();
        Announcer::handlerEnded(owner);
    } catch (...) {
        Announcer::handlerFailed(owner);
        showCurrentError(owner);
    }
}
