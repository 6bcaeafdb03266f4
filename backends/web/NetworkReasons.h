#pragma once

#include <string>

// How fetching a picture file from the server ended, as the page script
// reports it (page/page.js keeps the same numbers).
enum class FetchOutcome {
    Fetched = 0,
    HttpStatus = 1,    // the server answered with a status other than 200 to 299
    Unreachable = 2,   // no connection, or it broke before an answer
    NoAnswer = 3,      // no answer within the bound
    Unfinished = 4,    // the answer began but did not end within the bound
    Broken = 5,        // the connection broke in the middle of the body
    TooLarge = 6,      // the body ran past the bound of a picture file
};

// Seconds that one picture's fetch may take, answer and body together.
inline constexpr int fetchBoundSeconds = 5;

// The reason, a whole sentence, that a picture file could not be had from the
// server; status is the HTTP status for FetchOutcome::HttpStatus.
std::string networkReason(FetchOutcome outcome, int status);
