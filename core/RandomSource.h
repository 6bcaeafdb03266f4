#pragma once

// The game's pseudo-random generator: reseeded from the clock at fixed points,
// and drawn from uniformly below n. Tests put a scripted source in its place.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual void reseed() = 0;
    // A uniform integer from 0 to n - 1; n must be at least 1.
    virtual int below(int n) = 0;
};
