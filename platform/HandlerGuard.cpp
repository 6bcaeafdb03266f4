/*
 * Rethrows the exception being handled to return what() or a fixed text.
 */
#include "platform/HandlerGuard.h"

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
