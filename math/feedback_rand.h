// feedback_rand.h — the additive lagged-Fibonacci generator behind the GNU C library's rand(),
// written out so that every platform draws the same sequence (WebAssembly's C library has
// another generator, and the noise tables are seeded from this one).
//
// One instance holds its own state: not shared, not thread-safe.
#pragma once

#include <array>
#include <cstdint>

class FeedbackRand {
public:
    explicit FeedbackRand(uint32_t seed = 1) { reseed(seed); }

    // The same start as srand(seed); seed 0 counts as 1.
    void reseed(uint32_t seed);
    // The next value in 0..2^31 - 1, as rand() gives it.
    int32_t next();

private:
    static constexpr int lag_long = 31, lag_short = 3;
    std::array<uint32_t, lag_long> state{};
    int front = 0;  // index of the value lag_long steps back
};
