#pragma once

#include "core/RandomSource.h"

#include <QList>
#include <QString>
#include <QStringList>

// A random source that hands out scripted draws and logs every reseed and
// draw ("reseed", "draw 3 -> 1"), so tests can check where they happen.
class ScriptedRandom final : public RandomSource
{
public:
    explicit ScriptedRandom(QList<int> draws = {});

    void reseed() override;
    int below(int n) override;

    void script(QList<int> draws) { m_draws = std::move(draws); }
    // Draws beyond the script count 0, 1, 2 ... on one counter shared by
    // every bound, each taken modulo its bound.
    void cycleWhenEmpty(bool on) { m_cycle = on; }

    int reseeds() const { return m_reseeds; }
    const QStringList& log() const { return m_log; }
    void clearLog() { m_log.clear(); m_reseeds = 0; }

private:
    QList<int> m_draws;
    QStringList m_log;
    int m_reseeds = 0;
    bool m_cycle = false;
    int m_cycleCount = 0;
};
