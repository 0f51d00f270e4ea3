// spans.h — filling one row of a polygon (a span): the per-pixel loops and what they read.
//
// A span visits count pixels from its first one, stepping every attribute by its step per
// pixel in wrapping 32-bit addition. Per pixel: the depth test (z > 0, and unsigned z below
// the stored depth when testing), the colour (flat, smooth, or lit per pixel), texture
// modulation or texture-supplied normals, blending, then the colour and depth writes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "gl/edge_walk.h"
#include "gl/lanes.h"
#include "gl/shade.h"

// A colour channel to 0..255: clamped, then the integer part of c·255.0 (fixed multiply).
inline int32_t channel8(fixed c) {
    c = std::clamp(c, fixed(0), fixed_one);
    return ((c >> 8) * 0xFF00) >> 16;
}

// The lit channel of per-pixel lighting: no clamp beyond the lighting's own.
inline int32_t lit_channel8(fixed c) { return fixed_to_int(fixed_mul(c, fixed_255)); }

inline uint32_t pack(int32_t r, int32_t g, int32_t b, int32_t a) {
    return uint32_t(a & 0xFF) << 24 | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}

// Texel lookup: u = ((s >> 8) × (width << 8)) >> 16 masked, as one wrapping 32-bit product.
struct sampler_t {
    const uint32_t* pixels;
    uint32_t width8, height8;  // width << 8, height << 8
    int32_t width_mask, height_mask, width_shift;
    const fixed* unit_normals;  // texel_unit_normals, or null where the lanes normalise per pixel

    uint32_t texel(fixed s, fixed t) const {
        const int32_t u = int32_t(uint32_t(s >> 8) * width8) >> 16 & width_mask;
        const int32_t v = int32_t(uint32_t(t >> 8) * height8) >> 16 & height_mask;
        return pixels[u + (v << width_shift)];
    }
    // Rounded to the nearest texel; used for texture-supplied normals.
    uint32_t texel_nearest(fixed s, fixed t) const {
        const int32_t u = int32_t(uint32_t(s >> 8) * width8 + 0x8000u) >> 16 & width_mask;
        const int32_t v = int32_t(uint32_t(t >> 8) * height8 + 0x8000u) >> 16 & height_mask;
        return pixels[u + (v << width_shift)];
    }
};

inline sampler_t make_sampler(const texture_t& t) {
    return {t.pixels.data(), uint32_t(t.width) << 8, uint32_t(t.height) << 8, t.width_mask,
            t.height_mask, t.width_shift, nullptr};
}

// Texture modulation: each 0..255 channel times the texel's matching byte, / 256.
inline void modulate(int32_t& r, int32_t& g, int32_t& b, int32_t& a, uint32_t texel) {
    r = r * int32_t(texel >> 16 & 0xFF) >> 8;
    g = g * int32_t(texel >> 8 & 0xFF) >> 8;
    b = b * int32_t(texel & 0xFF) >> 8;
    a = a * int32_t(texel >> 24) >> 8;
}

// Blend factor for one channel as bias ± value, value picked from (0, S.c, D.c, S.a, D.a):
// one form for all ten factors, decided once per polygon.
struct factor_t {
    int32_t bias, sign, pick;
};

factor_t make_factor(unsigned f);

struct blender_t {
    factor_t src, dst;

    // Alpha is not blended: the written alpha is the source alpha.
    uint32_t blend(int32_t r, int32_t g, int32_t b, int32_t a, uint32_t dest) const {
        const int32_t d[4] = {int32_t(dest >> 16 & 0xFF), int32_t(dest >> 8 & 0xFF), int32_t(dest & 0xFF),
                              int32_t(dest >> 24)};
        const int32_t s[4] = {r, g, b, a};
        int32_t out[3];
        for (int c = 0; c < 3; ++c) {
            const int32_t pick[5] = {0, s[c], d[c], a, d[3]};
            const int32_t sf = src.bias + src.sign * pick[src.pick];
            const int32_t df = dst.bias + dst.sign * pick[dst.pick];
            out[c] = std::clamp((s[c] * sf + d[c] * df) >> 8, 0, 255);
        }
        return pack(out[0], out[1], out[2], a);
    }
};

struct span_t {
    uint32_t* color;
    fixed* depth;
    int32_t count;        // pixels to visit
    fixed a[kAttrCount];  // values at the first visited pixel
    fixed step[kAttrCount];
};

// What stays fixed for a whole polygon.
struct poly_modes_t {
    sampler_t sampler;
    blender_t blender;
    int32_t flat8[4];  // the flat colour as channels
};

// The switches of a per-pixel lit span.
struct phong_modes_t {
    bool depth_test, depth_write, tex_normals, tex_modulate, blend;
};

// Mode bits of the span table index.
constexpr int kSpanDepthTest = 1, kSpanDepthWrite = 2, kSpanSmooth = 4, kSpanTexture = 8, kSpanBlend = 16;
// Every smooth channel stays within 0..1.0 along the span, so the clamps can go (the results
// are the same).
constexpr int kSpanInRange = 32;
constexpr int kSpanTableSize = 64;

using span_fn = void (*)(span_t&, const poly_modes_t&);
using span_table_t = std::array<span_fn, kSpanTableSize>;
using phong_span_fn = void (*)(span_t&, const poly_modes_t&, const shade_setup_t&, const phong_modes_t&);

// The spans a pixel at a time: without per-pixel lighting, indexed by the mode bits above, and
// the per-pixel lit span. They are the reference every lane set's spans are compared with.
extern const span_table_t one_pixel_spans;
extern const phong_span_fn one_pixel_phong_span;

// The wide paths of one lane set (lane_paths.h): the spans without per-pixel lighting by the
// mode bits (null for blending, which always goes a pixel at a time), the per-pixel lit span,
// and the lighting and the normalisation of eight points as the lit span does them (for the
// tests).
struct lane_paths_t {
    span_table_t spans;
    phong_span_fn phong_span;
    void (*shade8)(const shade_setup_t& setup, const fixed (*p)[8], const fixed (*n)[8], bool normalise,
                   fixed (*out)[8]);
    void (*normalize8)(fixed* x, fixed* y, fixed* z);
};

// The paths of a lane set that runs here (lane_set_runs); null for any other.
const lane_paths_t* lane_paths(LaneSet set);
// The span of mode index `index`: the lane set's (a table of lane_paths_t, or null for none)
// where it has one, else the one-pixel span.
span_fn span_for(const span_table_t* lanes, int index);

// The normal a texel's channel value k encodes: (2k − 255) / 255, for k = 0..255.
const fixed* texel_normal_components();

// The normal of a span whose normal does not change along it (a flat face, and not taken from
// the texture): normalised once for the whole span, which gives the same result as per pixel.
struct span_normal_t {
    bool constant;
    vec4x_t unit;  // valid when constant
};
span_normal_t span_normal_of(const span_t& sp, bool tex_normals);
// The normal every texel of t encodes, normalised as a lit span normalises it (x, y, z a texel),
// made once and kept in t: a span then looks a pixel's unit normal up instead of working it out.
// Null for a texture of more than 2^20 texels, or when memory runs out.
const fixed* texel_unit_normals(texture_t& t);
