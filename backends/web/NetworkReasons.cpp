/*
 * Turns how a picture's fetch ended into one whole sentence for the error box. networkReason picks
 * the words by outcome and hands an HTTP status to statusReason, which names the common statuses
 * and otherwise falls back on the status's class.
 */
#include "backends/web/NetworkReasons.h"

#include "core/pictures/PictureCheck.h"

namespace {

std::string statusReason(int status)
{
    // Every status sentence ends with its number: 404 gives "No such file on the server (HTTP
    // 404)."
    const std::string code = " (HTTP " + std::to_string(status) + ").";
    switch (status) {
    case 404:
        return "No such file on the server" + code;
    case 410:
        return "The file is gone from the server" + code;
    case 401:
    case 407:
        return "The server asks for a login to send the file" + code;
    case 403:
        return "The server refused to send the file" + code;
    case 408:
    case 504:
        return "The server took too long to send the file" + code;
    case 429:
        return "The server is too busy to send the file" + code;
    case 503:
        return "The server is not available" + code;
    default:
        break;
    }
    // Statuses not named above go by their class: 502 reads as a server failure and 301 as sent
    // elsewhere, while one outside both ranges, such as 418, gets the plain sentence.
    if (status >= 500 && status <= 599)
        return "The server failed to send the file" + code;
    if (status >= 300 && status <= 399)
        return "The server sent the file elsewhere, without saying where" + code;
    return "The server did not send the file" + code;
}

} // namespace

std::string networkReason(FetchOutcome outcome, int status)
{
    // Shared by both timeouts; with fetchBoundSeconds at 5 this reads "5 seconds".
    const std::string seconds = std::to_string(fetchBoundSeconds) + " seconds";
    switch (outcome) {
    // Fetched has no failure to name, so it falls out of the switch to the general sentence below,
    // as does any number outside the enum.
    case FetchOutcome::Fetched:
        break;
    case FetchOutcome::HttpStatus:
        return statusReason(status);
    case FetchOutcome::Unreachable:
        return "The server could not be reached.";
    case FetchOutcome::NoAnswer:
        return "The server gave no answer within " + seconds + ".";
    case FetchOutcome::Unfinished:
        return "The server did not send the whole file within " + seconds + ".";
    case FetchOutcome::Broken:
        return "The connection broke before the whole file had arrived.";
    case FetchOutcome::TooLarge:
        return "The server sent more than the " + std::to_string(maxPictureFileBytes)
            + " bytes (32 MiB) that a picture file may hold.";
    }
    return "The file could not be fetched.";
}
