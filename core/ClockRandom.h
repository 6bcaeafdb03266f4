/*
 * Random draws from a Mersenne Twister that is seeded, and reseeded, from the clock's tick count.
 */
#pragma once

#include "core/RandomSource.h"

#include <random>

class ClockRandom final : public RandomSource
{
public:
    ClockRandom();
    void reseed() override;
    int below(int n) override;

private:
    std::mt19937 m_engine;
};
