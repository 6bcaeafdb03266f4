#pragma once

#include "core/RandomSource.h"

#include <deque>
#include <string>
#include <vector>

// A random source that hands out scripted draws and logs every reseed and
// draw ("reseed", "draw 3 -> 1"), so tests can check where they happen.
class ScriptedRandom final : public RandomSource
{
public:
    explicit ScriptedRandom(std::vector<int> draws = {});

    void reseed() override;
    int below(int n) override;

    void script(const std::vector<int>& draws) { m_draws.assign(draws.begin(), draws.end()); }
    // Draws beyond the script count 0, 1, 2 ... on one counter shared by
    // every bound, each taken modulo its bound. Off, running out throws.
    void cycleWhenEmpty(bool on) { m_cycle = on; }
    // How many scripted draws are still to come.
    std::size_t scriptedLeft() const { return m_draws.size(); }

    int reseeds() const { return m_reseeds; }
    const std::vector<std::string>& log() const { return m_log; }
    void clearLog()
    {
        m_log.clear();
        m_reseeds = 0;
    }

private:
    std::deque<int> m_draws;
    std::vector<std::string> m_log;
    int m_reseeds = 0;
    bool m_cycle = false;
    int m_cycleCount = 0;
};
