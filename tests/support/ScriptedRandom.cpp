/*
 * Hands out the scripted draws in order and, once they are used up, counts on from one shared
 * counter if cycling is on. Every reseed and draw is logged.
 */
#include "support/ScriptedRandom.h"

#include <stdexcept>

ScriptedRandom::ScriptedRandom(QList<int> draws)
    : m_draws(std::move(draws))
{
}

void ScriptedRandom::reseed()
{
    ++m_reseeds;
    m_log << QStringLiteral("reseed");
}

int ScriptedRandom::below(int n)
{
    int value;
    if (!m_draws.isEmpty())
        value = m_draws.takeFirst();
    else if (m_cycle)
        value = m_cycleCount++ % n;
    else
        throw std::logic_error("scripted random source ran out of draws");
    // Scripted values are range-checked too: a 5 against a bound of 3 throws.
    if (value < 0 || value >= n)
        throw std::logic_error("scripted draw out of range");
    m_log << QStringLiteral("draw %1 -> %2").arg(n).arg(value);
    return value;
}
