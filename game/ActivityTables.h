#pragma once

#include "game/Mood.h"

// The three weekly activities. Each raises two mood values by the amounts of
// the reaction drawn, the left one first.
struct Reaction
{
    const char* line;
    int first;
    int second;
};

struct Activity
{
    Mood first;
    Mood second;
    Reaction reactions[4];
};

namespace activity {

//                                                         st1  st2
inline constexpr Activity tanoshimu{fun, energy, {
    {"すっごく楽しい！",                                    20,  10},
    {"毎日こうだったらいいのになー！",                        32,  25},
    {"これは、けっこういい感じかも！",                        45,  12},
    {"テンション、上がってきたー！",                          68,   9},
}};

//                                                          st2  st3
inline constexpr Activity enjoy{energy, positivity, {
    {"めちゃくちゃエンジョイしてる！",                        16,  30},
    {"エンジョイするって、すてきなことだね！",                38,  51},
    {"ものすごーくエンジョイしちゃった！",                    18,  80},
    {"エンジョイ＆エンジョイ！",                              38,  23},
}};

//                                                           st3  st4
inline constexpr Activity nonki{positivity, happiness, {
    {"のんびり、ゆったりすごしちゃった。",                     1,  10},
    {"のんきにすごすのも、ひとつのしあわせ。",                13,  42},
    {"なにもしないのが、いちばん！",                           8,  64},
    {"生きてるだけで、最高のぜいたくだよね。",                14, 122},
}};

// By button: Com1, Com2, Com3.
inline constexpr const Activity* byButton[3] = {&tanoshimu, &enjoy, &nonki};

} // namespace activity
