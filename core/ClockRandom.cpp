#include "core/ClockRandom.h"

#include <chrono>
#include <stdexcept>

ClockRandom::ClockRandom()
{
    reseed();
}

void ClockRandom::reseed()
{
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // Both halves of the tick count go in, so two reseeds within one second
    // still differ.
    std::seed_seq seed{static_cast<unsigned>(ticks), static_cast<unsigned>(ticks >> 32)};
    m_engine.seed(seed);
}

int ClockRandom::below(int n)
{
    if (n < 1)
        throw std::invalid_argument("random draw below a bound under 1");
    // The distribution rejects the engine's surplus values: no modulo bias.
    return std::uniform_int_distribution<int>(0, n - 1)(m_engine);
}
