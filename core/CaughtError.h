#pragma once

#include "core/ErrorReport.h"

#include <string>

// Text of the exception being handled (UTF-8); call only inside a catch
// block.
std::string currentExceptionMessage();
// What the error box says of the exception being handled: a ReportedError's
// report, or any other exception's message; call only inside a catch block.
ErrorReport currentError();
