// frame_mix.h — full-frame colour mixes of the composition: crossfade, flashes, end fade.
//
// Header-only so the loops inline; single-threaded. Every routine gives exactly color_mix
// (image/color.h) per pixel: (a * (255 - w) + b * w) >> 8 in bytes 0-2, 0xFF in byte 3.
// With SSE2 (every x86-64) four pixels go through 16-bit lanes at once; the scalar tail and
// other targets compute the same values two channels at a time. Many colour mixes in a row
// are folded into one table per byte first (mix_colours_newest_first).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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

// What each value 0..255 of bytes 0, 1 and 2 becomes after a run of colour mixes. A colour
// mix changes every byte on its own, by a rule that depends only on that byte, so any number
// of mixes in a row is one table per byte: folding costs 3 x 256 steps per mix, applying the
// tables one lookup per byte of a pixel. 16-bit entries let a fold multiply in place.
struct alignas(16) MixTables {
    uint16_t byte[3][256];
};

// No mix yet: every value stays.
inline void reset_tables(MixTables& t) {
    for (auto& table : t.byte)
        for (uint16_t v = 0; v < 256; ++v) table[v] = v;
}

// t followed by the mix m. v * wa + share <= 255 * 255, so the sum fits a 16-bit lane.
inline void fold_mix(MixTables& t, ColourMix m) {
    const uint32_t wb = clamp_weight(m.weight), wa = 255 - wb;
    for (int c = 0; c < 3; ++c) {
        const uint32_t share = ((m.colour >> (8 * c)) & 0xFFu) * wb;
        uint16_t* table = t.byte[c];
#if defined(__SSE2__)
        const __m128i vwa = _mm_set1_epi16(short(wa)), vshare = _mm_set1_epi16(short(share));
        for (int v = 0; v < 256; v += 8) {
            __m128i* lane = reinterpret_cast<__m128i*>(table + v);
            *lane = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(*lane, vwa), vshare), 8);
        }
#else
        for (int v = 0; v < 256; ++v) table[v] = uint16_t((table[v] * wa + share) >> 8);
#endif
    }
}

// first followed by then, into first.
inline void follow_with(MixTables& first, const MixTables& then) {
    for (int c = 0; c < 3; ++c)
        for (uint16_t& v : first.byte[c]) v = then.byte[c][v];
}

// Whether the tables give one value whatever the byte: then no earlier mix can matter. Every
// mix keeps the order of values (it never lowers a larger one below a smaller one), so only
// the ends need comparing.
inline bool tables_constant(const MixTables& t) {
    for (const auto& table : t.byte)
        if (table[0] != table[255]) return false;
    return true;
}

// a[i] = v for n pixels. A first stretch filled, then copied over the rest in doubling
// steps: the C library's copy uses the widest stores the machine has, which the fill loop
// of a build for every x86-64 cannot (measured: a whole frame in about 60 % of the time).
inline void fill_pixels(uint32_t* a, size_t n, uint32_t v) {
    const size_t first = std::min<size_t>(n, 1024);
    std::fill(a, a + first, v);
    for (size_t done = first; done < n;) {
        const size_t more = std::min(done, n - done);
        std::memcpy(a + done, a, more * sizeof *a);
        done += more;
    }
}

// a[i] through the tables, byte 3 set: exactly what the mixes folded into them give, provided
// there was at least one.
inline void apply_tables(uint32_t* a, const MixTables& t, size_t n) {
    if (tables_constant(t)) {
        fill_pixels(a, n, opaque | uint32_t(t.byte[2][0]) << 16 | uint32_t(t.byte[1][0]) << 8 | t.byte[0][0]);
        return;
    }
    // The bytes' results already in place, so that a pixel is three lookups and two ors.
    uint32_t b0[256], b1[256], b2[256];
    for (int v = 0; v < 256; ++v) {
        b0[v] = t.byte[0][v];
        b1[v] = uint32_t(t.byte[1][v]) << 8;
        b2[v] = opaque | uint32_t(t.byte[2][v]) << 16;
    }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Each byte read on its own: faster than shifting and masking the whole pixel (measured).
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(a);
    for (size_t i = 0; i < n; ++i) a[i] = b0[bytes[4 * i]] | b1[bytes[4 * i + 1]] | b2[bytes[4 * i + 2]];
#else
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = a[i];
        a[i] = b0[p & 0xFFu] | b1[(p >> 8) & 0xFFu] | b2[(p >> 16) & 0xFFu];
    }
#endif
}

// What mix_colours_newest_first keeps between frames, so that frames allocate nothing once
// it has grown.
struct MixScratch {
    std::vector<ColourMix> mixes;
    MixTables later, earlier;
};

// Up to this many mixes go through mix_colours as they are; more are folded into tables.
constexpr size_t direct_mixes = 4;

// Pulls mixes from next_back (newest first; false when none is left) into s.mixes until it
// holds limit of them; false once next_back is exhausted.
template <class NextBack>
bool pull_mixes(NextBack& next_back, size_t limit, MixScratch& s) {
    ColourMix m{};
    while (s.mixes.size() < limit) {
        if (!next_back(m)) return false;
        s.mixes.push_back(m);
    }
    return true;
}

// The mixes s.mixes holds (newest first), oldest first into t.
inline void fold_newest_first(MixTables& t, const MixScratch& s) {
    reset_tables(t);
    for (size_t k = s.mixes.size(); k-- > 0;) fold_mix(t, s.mixes[k]);
}

// Exactly mix_colours over the same mixes in order, for mixes handed newest first by
// next_back(ColourMix&), which returns false when none is left. The cost does not follow the
// number of mixes when the later ones hide everything before them: the newest are folded
// first, in runs that double, and older ones are not asked for once the tables give one
// colour whatever the pixel (a full-weight flash, or a few hundred weak ones darkening to
// black, do).
template <class NextBack>
void mix_colours_newest_first(uint32_t* a, size_t n, NextBack&& next_back, MixScratch& s) {
    s.mixes.clear();
    bool more = pull_mixes(next_back, direct_mixes + 1, s);
    if (!more) {
        std::reverse(s.mixes.begin(), s.mixes.end());
        mix_colours(a, s.mixes.data(), s.mixes.size(), n);
        return;
    }
    fold_newest_first(s.later, s);
    for (size_t folded = s.mixes.size(); more && !tables_constant(s.later);) {
        s.mixes.clear();
        more = pull_mixes(next_back, folded, s);
        folded += s.mixes.size();
        fold_newest_first(s.earlier, s);
        follow_with(s.earlier, s.later);
        std::swap(s.earlier, s.later);
    }
    apply_tables(a, s.later, n);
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
