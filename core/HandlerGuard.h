#pragma once

#include "core/Announcer.h"
#include "core/ErrorReport.h"
#include "core/Form.h"

#include <string>

// Text of the exception being handled (UTF-8); call only inside a catch
// block.
std::string currentExceptionMessage();
// What the error box says of the exception being handled; call only inside a
// catch block.
ErrorReport currentError();

// Runs one event handler. An exception must never reach the platform's event
// loop: it ends the handler where it was thrown and becomes the error box,
// and the program goes on. A handler that ends well tells the screen reader
// what it changed; a failed one says nothing beyond its error box.
//
// While an error box is up no handler runs. The box blocks the mouse and the
// keys, but a screen reader's press action, another program's message or an
// event sent straight to a control still arrives; such a press changes
// nothing and says nothing, and no second box can stack on the first.
template <typename Handler>
void guarded(Form& owner, Handler&& handler) noexcept
{
    Announcer* announcer = owner.announcer();
    if (owner.errorBoxShowing()) {
        if (announcer)
            announcer->handlerFailed();
        return;
    }
    try {
        handler();
        if (announcer)
            announcer->handlerEnded();
    } catch (...) {
        if (announcer)
            announcer->handlerFailed();
        owner.showErrorBox(currentError());
    }
}
