#pragma once

// The four mood values by index, as the tables name them: fun (st1),
// energy (st2), positivity (st3) and happiness (st4).
enum Mood : int {
    fun = 0,
    energy = 1,
    positivity = 2,
    happiness = 3,
};
