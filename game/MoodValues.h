#pragma once

#include "game/Mood.h"
#include "shell/Unit1.h"

#include <cstdint>

// The window's field that holds a mood value.
inline std::int32_t& moodValue(TForm1& form, Mood mood)
{
    static constexpr std::int32_t TForm1::* fields[] = {&TForm1::st1, &TForm1::st2, &TForm1::st3, &TForm1::st4};
    return form.*fields[mood];
}
