// feedback_rand.cpp — r[i] = r[i-31] + r[i-3] mod 2^32, output r[i] >> 1, seeded by a
// multiplicative congruential generator and warmed up by 310 discarded steps.
#include "math/feedback_rand.h"

#include <cstddef>

void FeedbackRand::reseed(uint32_t seed) {
    int64_t word = seed == 0 ? 1 : int32_t(seed);
    state[0] = uint32_t(word);
    for (int i = 1; i < lag_long; ++i) {
        // 16807 * word mod (2^31 - 1) by Schrage's method, kept positive.
        const int64_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        state[std::size_t(i)] = uint32_t(word);
    }
    front = lag_short;  // the first step adds r[0] into r[3]
    for (int i = 0; i < 10 * lag_long; ++i) next();
}

int32_t FeedbackRand::next() {
    // state is a ring: slot `front` holds r[i-31], slot front + 28 holds r[i-3].
    const std::size_t older = std::size_t(front), newer = std::size_t((front + lag_long - lag_short) % lag_long);
    const uint32_t value = state[older] + state[newer];
    state[older] = value;  // r[i] replaces r[i-31], now the oldest no longer needed
    front = (front + 1) % lag_long;
    return int32_t(value >> 1);
}
