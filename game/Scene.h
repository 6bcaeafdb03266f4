#pragma once

#include <cstdint>

// The scene codes held in TForm1::scene.
enum Scene : std::int32_t {
    story = 1,
    choice = 2,
    nextweek = 3,
    oshimai = 4,
    oshimainext = 5,
    ended = 6,
};
