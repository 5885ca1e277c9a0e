#include "app/random_source.h"

#include "app/app_state.h"

#include <chrono>

SeededRandom::SeededRandom()
{
    std::random_device device;
    const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq seq{uint32_t(device()), uint32_t(device()), uint32_t(now), uint32_t(now >> 32)};
    engine_.seed(seq);
}

SeededRandom::SeededRandom(uint64_t seed) : engine_(seed) {}

double SeededRandom::Next()
{
    // 53 random bits: always below 1.
    return double(engine_() >> 11) * (1.0 / 9007199254740992.0);
}

RandomSource& ProgramRandom(AppState& state)
{
    if (!state.Random)
        state.Random = std::make_shared<SeededRandom>();
    return *state.Random;
}
