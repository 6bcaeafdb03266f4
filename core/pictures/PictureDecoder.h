#pragma once

// What a platform gives to turn checked PNG bytes into the one Picture form:
// libpng on Linux, the system's reader (WIC) on Windows. Reading the file,
// the checks and every reason are the core's (PictureLoad.h).

#include "core/pictures/Picture.h"
#include "core/pictures/PictureCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

// What a decoder made of the bytes.
struct PictureDecoding
{
    enum class Outcome {
        // The picture is whole.
        Decoded,
        // Memory ran out; everything the decoder took is given back.
        OutOfMemory,
        // The decoder named what is wrong, in words.
        Refused,
        // The decoder stopped before the picture was whole without naming why
        // (damaged compressed data, or too little of it): the core asks the
        // data itself. code is the decoder's error number, 0 when it has none.
        Stopped,
    };
    Outcome outcome = Outcome::Decoded;
    std::string words;
    unsigned long code = 0;
};

class PictureDecoder
{
public:
    virtual ~PictureDecoder() = default;
    // Decodes png into picture's size, opacity and pixels (see Picture), by
    // the rules of Picture.h, a palette picture's indices by the colours
    // the checks found (CheckedPicture::palette).
    // png holds only what the checks passed on: the signature, then the
    // chunks the game uses, in the file's order (see checkPicture). Nothing
    // may reach the terminal. May throw std::bad_alloc.
    virtual PictureDecoding decode(std::string_view png, const CheckedPicture& checked, Picture& picture) const = 0;
};
