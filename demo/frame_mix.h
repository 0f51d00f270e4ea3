// frame_mix.h — full-frame colour mixes of the composition: crossfade, flashes, end fade.
//
// Header-only so the loops inline; single-threaded. Every routine gives exactly color_mix
// (image/color.h) per pixel: (a * (255 - w) + b * w) >> 8 in bytes 0-2, 0xFF in byte 3.
// With SSE2 (every x86-64) four pixels go through 16-bit lanes at once; the scalar tail and
// other targets compute the same values two channels at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/color.h"

#if defined(__SSE2__)
#include <emmintrin.h>  // 16-bit lane multiplies for four pixels at a time
#endif

namespace frame_mix {

// Red and blue travel side by side in one word: a*wa + b*wb <= 255*255 < 2^16 per lane,
// so the lanes never carry into each other and >> 8 is the per-byte shift of color_mix.
// The same bound lets the SSE2 path keep each byte's sum in an unsigned 16-bit lane.
constexpr uint32_t rb_mask = 0x00FF00FFu;
constexpr uint32_t g_mask = 0x0000FF00u;
constexpr uint32_t opaque = 0xFF000000u;

inline uint32_t clamp_weight(int w) { return uint32_t(w < 0 ? 0 : (w > 255 ? 255 : w)); }

inline uint32_t mix_pixel(uint32_t a, uint32_t wa, uint32_t crb, uint32_t cg) {
    const uint32_t rb = (((a & rb_mask) * wa + crb) >> 8) & rb_mask;
    const uint32_t g = (((a & g_mask) * wa + cg) >> 8) & g_mask;
    return opaque | rb | g;
}

#if defined(__SSE2__)
// Bytes of four pixels widened to 16-bit lanes, weighted: low and high two pixels.
inline void weigh(__m128i p, __m128i w, __m128i& lo, __m128i& hi) {
    const __m128i zero = _mm_setzero_si128();
    lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), w);
    hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), w);
}

// Shifts the lane sums down by 8, packs them back to bytes and sets byte 3 of each pixel.
inline __m128i finish(__m128i lo, __m128i hi) {
    const __m128i packed = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    return _mm_or_si128(packed, _mm_set1_epi32(int(opaque)));
}
#endif

// a[i] = color_mix(a[i], b[i], w) for n pixels (the crossfade of two pictures).
inline void mix_frames(uint32_t* __restrict a, const uint32_t* __restrict b, int w, size_t n) {
    const uint32_t wb = clamp_weight(w), wa = 255 - wb;
    [[maybe_unused]] const size_t vec_end = n & ~size_t(3);  // unused without SSE2
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i vwa = _mm_set1_epi16(short(wa)), vwb = _mm_set1_epi16(short(wb));
    for (; i < vec_end; i += 4) {
        __m128i alo, ahi, blo, bhi;
        weigh(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), vwa, alo, ahi);
        weigh(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), vwb, blo, bhi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i),
                         finish(_mm_add_epi16(alo, blo), _mm_add_epi16(ahi, bhi)));
    }
#endif
    for (; i < n; ++i) a[i] = mix_pixel(a[i], wa, (b[i] & rb_mask) * wb, (b[i] & g_mask) * wb);
}

// One colour laid over the whole frame with a weight: a flash, or the end fade (black).
struct ColourMix {
    uint32_t colour;
    int weight;
};

// a[i] = color_mix(...color_mix(a[i], mixes[0]) ..., mixes[count-1]) for n pixels: the mixes
// one after the other, exactly as separate passes would apply them, but up to eight of them
// in one pass over the frame.
inline void mix_colours(uint32_t* a, const ColourMix* mixes, size_t count, size_t n) {
    constexpr size_t group = 8;
    for (size_t first = 0; first < count; first += group) {
        const size_t k_end = count - first < group ? count - first : group;
        // Per-mix weights and the colour's share, the same for every pixel: weighed once.
        uint32_t wa[group], crb[group], cg[group];
        for (size_t k = 0; k < k_end; ++k) {
            const uint32_t wb = clamp_weight(mixes[first + k].weight);
            wa[k] = 255 - wb;
            crb[k] = (mixes[first + k].colour & rb_mask) * wb;
            cg[k] = (mixes[first + k].colour & g_mask) * wb;
        }
        [[maybe_unused]] const size_t vec_end = n & ~size_t(3);  // unused without SSE2
        size_t i = 0;
#if defined(__SSE2__)
        __m128i vwa[group], clo[group], chi[group];
        for (size_t k = 0; k < k_end; ++k) {
            vwa[k] = _mm_set1_epi16(short(wa[k]));
            weigh(_mm_set1_epi32(int(mixes[first + k].colour)),
                  _mm_set1_epi16(short(255 - wa[k])), clo[k], chi[k]);
        }
        const __m128i zero = _mm_setzero_si128();
        for (; i < vec_end; i += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
            // Between mixes the bytes stay in their lanes: after >> 8 each lane is at most
            // 254, exactly the byte a separate pass would have stored (byte 3 is set last).
            for (size_t k = 0; k < k_end; ++k) {
                lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, vwa[k]), clo[k]), 8);
                hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, vwa[k]), chi[k]), 8);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i),
                             _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int(opaque))));
        }
#endif
        for (; i < n; ++i) {
            uint32_t p = a[i];
            for (size_t k = 0; k < k_end; ++k) p = mix_pixel(p, wa[k], crb[k], cg[k]);
            a[i] = p;
        }
    }
}

// The two mixes written pixel by pixel the way they read: slow, kept as the statement of what
// mix_frames and mix_colours compute; the tests hold the fast paths to them.
inline void mix_frames_reference(uint32_t* a, const uint32_t* b, int w, size_t n) {
    for (size_t i = 0; i < n; ++i) a[i] = color_mix(a[i], b[i], w);
}

inline void mix_colours_reference(uint32_t* a, const ColourMix* mixes, size_t count, size_t n) {
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < count; ++k) a[i] = color_mix(a[i], mixes[k].colour, mixes[k].weight);
}

}  // namespace frame_mix
