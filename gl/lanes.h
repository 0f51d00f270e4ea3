// lanes.h — what the renderer's eight-lane paths share: where they are built, the processor
// check that chooses them at run time, and the lane forms of the steps every wide span takes.
//
// The wide paths exist on x86-64 outside the plain build (ZOLM_LANES_AVX2); functions using
// the helpers carry ZOLM_AVX2 and are only called when lanes_available() says so. Each helper
// does, lane by lane, exactly what its scalar form does, so pixels never depend on the path.
#pragma once

#include <cstdint>

#include "gl/fixed_point.h"

#if defined(__x86_64__) && !defined(ZOLM_PLAIN_PATHS)
#define ZOLM_LANES_AVX2 1
#include <immintrin.h>
#define ZOLM_AVX2 __attribute__((target("avx2")))
#endif

// Whether this processor runs the eight-lane paths; false wherever they are not built. The
// answer is worked out once, on the first call (thread-safely), and never changes.
inline bool lanes_available() {
#ifdef ZOLM_LANES_AVX2
    static const bool available = [] {
        __builtin_cpu_init();  // needed when the first call runs before main
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
#else
    return false;
#endif
}

#ifdef ZOLM_LANES_AVX2
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // 256-bit arguments between AVX2 functions only

// Lane k holds value + k·step, wrapping as k additions of step would.
ZOLM_AVX2 inline __m256i lanes_from(fixed value, fixed step) {
    return _mm256_add_epi32(_mm256_set1_epi32(value),
                            _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step)));
}

// What eight additions of step add to each lane.
ZOLM_AVX2 inline __m256i eight_steps(fixed step) { return _mm256_set1_epi32(fixed(uint32_t(step) * 8u)); }

// A colour channel to 0..255 as the integer part of c·255.0 (the fixed multiply), clamped to
// 0..1.0 first when kClamp; without it the result is that of a channel known to be in range,
// or the unclamped conversion of a lit channel.
template <bool kClamp>
ZOLM_AVX2 inline __m256i channel8_lanes(__m256i c) {
    if (kClamp) c = _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), _mm256_set1_epi32(fixed_one));
    return _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(c, 8), _mm256_set1_epi32(0xFF00)), 16);
}

// The low byte of each lane: what the colour buffer keeps of a channel outside 0..255.
ZOLM_AVX2 inline __m256i low_byte_lanes(__m256i c) { return _mm256_and_si256(c, _mm256_set1_epi32(0xFF)); }

// Colour-buffer words from four channels within 0..255 (low_byte_lanes first where they may
// not be): alpha in the top byte, then red, green, blue.
ZOLM_AVX2 inline __m256i pack_lanes(__m256i r, __m256i g, __m256i b, __m256i a) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(a, 24), _mm256_slli_epi32(r, 16)),
                           _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
}

#pragma GCC diagnostic pop
#endif
