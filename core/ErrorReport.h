#pragma once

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
