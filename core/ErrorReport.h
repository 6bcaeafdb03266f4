#pragma once

#include <stdexcept>
#include <string>

// What an error box says (UTF-8). For a picture that could not be loaded, the
// path as the message shows it and the reason, too, so that a box too small
// for the whole message can shorten the path and keep the reason.
struct ErrorReport
{
    std::string message;
    std::string shownPath; // "" when the message names no picture file
    std::string reason;
};

// An error that knows what its box says beyond its message. Any other
// exception's box says its message alone.
class ReportedError : public std::runtime_error
{
public:
    explicit ReportedError(ErrorReport report)
        : std::runtime_error(report.message)
        , m_report(std::move(report))
    {
    }

    const ErrorReport& report() const { return m_report; }

private:
    ErrorReport m_report;
};
