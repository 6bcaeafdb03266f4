/*
 * Hands out test draws from a queue, then from a shared counter if asked to, checks each draw
 * against its bound, and logs reseeds and draws in call order.
 */
#include "shared/ScriptedRandom.h"

#include <stdexcept>

ScriptedRandom::ScriptedRandom(std::vector<int> draws)
    : m_draws(draws.begin(), draws.end())
{
}

void ScriptedRandom::reseed()
{
    ++m_reseeds;
    m_log.push_back("reseed");
}

int ScriptedRandom::below(int n)
{
    int value;
    if (!m_draws.empty()) {
        value = m_draws.front();
        m_draws.pop_front();
    } else if (m_cycle) {
        // For example, with the counter at 5 and a bound of 3, the draw is 2.
        value = m_cycleCount++ % n;
    } else {
        throw std::logic_error("scripted random source ran out of draws");
    }
    if (value < 0 || value >= n)
        throw std::logic_error("scripted draw out of range");
    m_log.push_back("draw " + std::to_string(n) + " -> " + std::to_string(value));
    return value;
}
