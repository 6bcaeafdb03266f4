/*
 * Rethrows the exception being handled to sort it by type: a PictureError keeps its shown path and
 * reason, and any other gives only its message.
 */
#include "core/HandlerGuard.h"

#include "core/pictures/PictureCheck.h"

#include <exception>

std::string currentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}

ErrorReport currentError()
{
    try {
        throw;
    } catch (const PictureError& error) {
        return {error.what(), error.shownPath(), error.reason()};
    } catch (...) {
        return {currentExceptionMessage(), {}, {}};
    }
}
