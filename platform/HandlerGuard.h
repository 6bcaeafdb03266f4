#pragma once

#include "platform/Announcer.h"
#include "platform/Form.h"

#include <string>

// Text of the exception being handled (UTF-8); call only inside a catch
// block.
std::string currentExceptionMessage();

// Runs one event handler. An exception must never reach the platform's event
// loop: it ends the handler where it was thrown and becomes the error box,
// and the program goes on. A handler that ends well tells the screen reader
// what it changed; a failed one says nothing beyond its error box.
template <typename Handler>
void guarded(Form& owner, Handler&& handler) noexcept
{
    try {
        handler();
        if (Announcer* announcer = owner.announcer())
            announcer->handlerEnded();
    } catch (...) {
        if (Announcer* announcer = owner.announcer())
            announcer->handlerFailed();
        owner.showErrorBox(currentExceptionMessage());
    }
}
