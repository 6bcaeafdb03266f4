#pragma once

#include <cstddef>

// The bytes of one of the program's RCDATA resources, where they lie in the
// loaded program (they live as long as the process). A build that lost one
// cannot play, so a missing resource ends the program with a message.
struct ResourceBytes
{
    const void* data;
    std::size_t size;
};
ResourceBytes resourceBytes(int id);
