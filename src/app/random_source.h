#pragma once

#include <cstdint>
#include <memory>
#include <random>

// The program's source of uniform random numbers. One generator serves the
// whole program; it is seeded once when it is made, and a test hands in its
// own source to get a known sequence.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniform number in [0, 1).
    virtual double Next() = 0;
};

// A Mersenne Twister; seeded from the system's entropy and the clock when no
// seed is given.
class SeededRandom : public RandomSource {
public:
    SeededRandom();
    explicit SeededRandom(uint64_t seed);
    double Next() override;

private:
    std::mt19937_64 engine_;
};

// The program's generator: the one a state was given, else one made (and
// seeded) at its first use and kept for the run.
struct AppState;
RandomSource& ProgramRandom(AppState& state);
