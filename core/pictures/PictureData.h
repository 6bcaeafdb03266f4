#pragma once

// The picture's compressed data, inflated with zlib to find out why a
// decoder stopped short of the last row: the same answer on every platform,
// whatever the platform's decoder says of it.

#include "core/pictures/PictureCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

// How many bytes the picture's compressed data inflate to when it is whole:
// a filter byte and the pixels of each row, pass by pass when interlaced.
std::uint64_t pictureDataBytes(const PictureHeader& header);

struct PictureDataCheck
{
    enum class State {
        // It inflates to all the picture needs.
        Whole,
        // zlib finds it damaged; zlibWords say how.
        Damaged,
        // It ends before the last row.
        EndsEarly,
        // zlib could not be given its memory.
        NoMemory,
    };
    State state = State::Whole;
    std::string zlibWords;
};

// Inflates the IDAT chunks of png (a checked stream: signature, then whole
// chunks) up to what the picture needs and no further.
PictureDataCheck inflatePictureData(std::string_view png, const PictureHeader& header);
