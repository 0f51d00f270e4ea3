// frame_mix.h — full-frame colour mixes of the composition: crossfade, flashes, end fade.
//
// Header-only so the loops inline; single-threaded. Every routine gives exactly
// color_mix (image/color.h) per pixel, only computed two channels at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frame_mix {

// Red and blue travel side by side in one word: a*wa + b*wb <= 255*255 < 2^16 per lane,
// so the lanes never carry into each other and >> 8 is the per-byte shift of color_mix.
constexpr uint32_t rb_mask = 0x00FF00FFu;
constexpr uint32_t g_mask = 0x0000FF00u;

inline uint32_t clamp_weight(int w) { return uint32_t(w < 0 ? 0 : (w > 255 ? 255 : w)); }

// a[i] = color_mix(a[i], b[i], w) for n pixels (the crossfade of two pictures).
inline void mix_frames(uint32_t* __restrict a, const uint32_t* __restrict b, int w, size_t n) {
    const uint32_t wb = clamp_weight(w), wa = 255 - wb;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t pa = a[i], pb = b[i];
        const uint32_t rb = (((pa & rb_mask) * wa + (pb & rb_mask) * wb) >> 8) & rb_mask;
        const uint32_t g = (((pa & g_mask) * wa + (pb & g_mask) * wb) >> 8) & g_mask;
        a[i] = 0xFF000000u | rb | g;
    }
}

// a[i] = color_mix(a[i], colour, w) for n pixels (flashes; the end fade mixes with black).
inline void mix_colour(uint32_t* a, uint32_t colour, int w, size_t n) {
    const uint32_t wb = clamp_weight(w), wa = 255 - wb;
    // The colour's share is the same for every pixel: weigh it once.
    const uint32_t crb = (colour & rb_mask) * wb, cg = (colour & g_mask) * wb;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = a[i];
        const uint32_t rb = (((p & rb_mask) * wa + crb) >> 8) & rb_mask;
        const uint32_t g = (((p & g_mask) * wa + cg) >> 8) & g_mask;
        a[i] = 0xFF000000u | rb | g;
    }
}

}  // namespace frame_mix
