/*
 * Rethrows the exception in flight to sort it: a ReportedError gives its own report, any other
 * only its message, with no path or reason.
 */
#include "core/CaughtError.h"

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
    } catch (const ReportedError& error) {
        return error.report();
    } catch (...) {
        return {currentExceptionMessage(), {}, {}};
    }
}
