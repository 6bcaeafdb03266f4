#pragma once

#include "game/Mood.h"

// The oshimai phase: ten lines of despair, each lowering some mood values in
// the order listed, and the line of resignation that ends the phase.
namespace oshimaiphase {

struct Cut
{
    Mood mood = fun;
    int amount = 0; // 0: no cut
};

struct Despair
{
    const char* line;
    Cut cuts[4];
};

inline constexpr Mood st1 = fun;
inline constexpr Mood st2 = energy;
inline constexpr Mood st3 = positivity;
inline constexpr Mood st4 = happiness;

inline constexpr Despair despair[] = {
    /* 0 */ {"もうだめだ……生きるの、やめようかな……",
             {{st1, 1}, {st2, 2}}},
    /* 1 */ {"このまま一歩も動かずに、人生終わるのかも……",
             {{st2, 3}, {st3, 2}}},
    /* 2 */ {"だれにも見つけられずに、朽ちていくんだ……",
             {{st3, 2}, {st4, 1}}},
    /* 3 */ {"楽しい時間は、もう永遠に終わったんだ……",
             {{st4, 3}, {st1, 2}}},
    /* 4 */ {"しあわせも希望も、ぜんぶ幻だったんだ……",
             {{st3, 1}, {st1, 3}}},
    /* 5 */ {"わたし、ちょっと調子に乗ってたよね……",
             {{st4, 2}, {st2, 1}}},
    /* 6 */ {"わたしの人生なんて、最初から無価値だった……\r\n今までの楽しさは、狂った幻覚だったんだ……",
             {{st1, 2}, {st2, 1}, {st3, 3}}},
    /* 7 */ {"ミミちゃんにも見捨てられて、消えていくだけ……",
             {{st3, 1}, {st2, 2}, {st4, 1}}},
    /* 8 */ {"わたしがいるこの世界そのものが、まちがってる……",
             {{st1, 3}, {st2, 1}, {st4, 2}}},
    /* 9 */ {"ポコはケダモノ以下の、くだらないガラクタ……\r\n役立たずの、廃棄物のかたまりなんだ……",
             {{st1, 2}, {st2, 1}, {st4, 1}, {st3, 2}}},
};

inline constexpr const char* resignation = "もういいや……ぜんぶ、完全におしまいにしちゃおう。";

// The value of the phase counter that ends it, and the values at which a
// week passes.
inline constexpr int lastCount = 21;
inline constexpr int weekSteps[] = {5, 12, 18};

} // namespace oshimaiphase
