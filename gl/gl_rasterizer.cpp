// gl_rasterizer.cpp — edge walking, span filling and points.
//
// The per-pixel loops are template instances, one per combination of the modes that stay
// fixed for a whole polygon (depth test, depth writes, smooth colour, texture, blending), so
// that no pixel branches on a mode. All interpolation is wrapping 32-bit addition.
#include "gl/gl_rasterizer.h"

#include <algorithm>
#include <array>
#include <new>  // std::bad_alloc from the table allocations
#include <utility>  // std::integer_sequence for the span table
#include <vector>

#include "gl/shade.h"

#if defined(__x86_64__) && !defined(ZOLM_PLAIN_PATHS)
#include <immintrin.h>  // the eight-wide spans, chosen at run time
#endif

namespace {

// Interpolated attributes, in the order the edge tables store them. s, t and z are always
// walked; the colour only when smooth; normal and eye position only with per-pixel lighting.
enum attr : int { kS, kT, kZ, kR, kG, kB, kA, kNx, kNy, kNz, kEx, kEy, kEz, kAttrCount };

struct edge_t {
    int32_t x;  // rounded pixel column
    fixed a[kAttrCount];
};

framebuffer_t* fb = nullptr;
int xres = 0, yres = 0;
std::vector<int32_t> scanline_offset;
std::vector<edge_t> left_edge, right_edge;


bool can_draw() { return fb && fb->color && fb->depth && xres > 0 && yres > 0; }

// Nearest column of a fixed x: (x + 0.5) >> 16, wrapping.
int32_t column_of(fixed x) { return fixed_add(x, fixed_half) >> 16; }

// Nearest row of a fixed y: (y + 0.5) >> 16 without wrapping, so rows never decrease as y
// grows. Every row between a polygon's top and bottom vertex rows is then crossed by one of
// its edges going down and one going up, so a polygon reads only edge-table rows it wrote
// itself, never rows left by the polygons before it.
int32_t row_of_y(fixed y) { return int32_t((int64_t(y) + fixed_half) >> 16); }

// The value after `steps` additions of `step`, wrapping as the additions would.
fixed advance(fixed value, fixed step, int32_t steps) {
    return fixed(uint32_t(value) + uint32_t(step) * uint32_t(steps));
}

void load_attrs(const vertex_t& v, fixed* a) {
    a[kS] = v.s, a[kT] = v.t, a[kZ] = v.z;
    a[kR] = v.r, a[kG] = v.g, a[kB] = v.b, a[kA] = v.a;
    a[kNx] = v.nx, a[kNy] = v.ny, a[kNz] = v.nz;
    a[kEx] = v.ex, a[kEy] = v.ey, a[kEz] = v.ez;
}

// One edge after its x walk: what the attribute walk of the same edge needs.
struct edge_walk_t {
    const vertex_t* v0;  // the upper end
    const vertex_t* v1;
    edge_t* table;
    int32_t first;           // row of v0
    int32_t a_from, a_to;    // rows whose attributes are written
    fixed_divider by_height;  // every slope of the edge shares the divisor
};

// Edge walks of the polygon being drawn, kept between polygons to avoid reallocating.
std::vector<edge_walk_t> edge_walks;

// Walks the x of one edge into its table and widens [top, bottom] by its start row. Returns
// whether the edge has attribute rows to write, described in w.
bool walk_edge_x(const vertex_t& start, const vertex_t& end, int32_t& top, int32_t& bottom, edge_walk_t& w) {
    const int32_t start_row = row_of_y(start.y);
    top = std::min(top, start_row);
    bottom = std::max(bottom, start_row);

    const bool upward = start.y > end.y;  // runs up the screen: a left edge, walked downwards
    const vertex_t& v0 = upward ? end : start;
    const vertex_t& v1 = upward ? start : end;
    edge_t* table = upward ? left_edge.data() : right_edge.data();

    const int32_t first = row_of_y(v0.y), last = row_of_y(v1.y);
    if (last - first <= 0) return false;  // level after rounding: writes nothing
    const fixed height = fixed_sub(v1.y, v0.y);  // the exact height, not the row count
    if (height == 0) return false;

    // x over rows first .. last − 1, rounded; rows above the buffer are stepped over.
    w.by_height = fixed_divider(height);
    const fixed x_slope = w.by_height(fixed_sub(v1.x, v0.x));
    const int32_t x_from = std::max(first, 0), x_to = std::min(last - 1, int32_t(yres - 1));
    fixed x = advance(v0.x, x_slope, x_from - first);
    for (int32_t r = x_from; r <= x_to; ++r, x = fixed_add(x, x_slope)) table[r].x = column_of(x);

    // The other attributes go over rows first .. last, one row more than x.
    w.v0 = &v0, w.v1 = &v1, w.table = table, w.first = first;
    w.a_from = std::max(first, 0), w.a_to = std::min(last, int32_t(yres - 1));
    return w.a_from <= w.a_to;
}

// The attributes of an edge walked by walk_edge_x, unrounded. kWalked is the number of
// interpolated attributes (fixed per polygon), so the row loop unrolls.
template <int kWalked>
void walk_edge_attrs(const edge_walk_t& w) {
    fixed a0[kAttrCount], a1[kAttrCount];
    load_attrs(*w.v0, a0);
    load_attrs(*w.v1, a1);
    fixed value[kAttrCount], slope[kAttrCount];
    constexpr int n = kWalked;
    for (int i = 0; i < n; ++i) {
        slope[i] = w.by_height(fixed_sub(a1[i], a0[i]));
        value[i] = advance(a0[i], slope[i], w.a_from - w.first);
    }
    for (int32_t r = w.a_from; r <= w.a_to; ++r) {
        fixed* row = w.table[r].a;
        for (int i = 0; i < n; ++i) {
            row[i] = value[i];
            value[i] = fixed_add(value[i], slope[i]);
        }
    }
}

// Walks one edge whole: its x, then its other attributes.
template <int kWalked>
void walk_edge(const vertex_t& start, const vertex_t& end, int32_t& top, int32_t& bottom) {
    edge_walk_t w;
    if (walk_edge_x(start, end, top, bottom, w)) walk_edge_attrs<kWalked>(w);
}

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

sampler_t make_sampler(const texture_t& t) {
    return {t.pixels.data(), uint32_t(t.width) << 8, uint32_t(t.height) << 8, t.width_mask,
            t.height_mask, t.width_shift};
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

factor_t make_factor(unsigned f) {
    switch (f) {
        case GL_ZERO: return {0, 1, 0};
        case GL_ONE: return {255, 1, 0};  // 255, not 256
        case GL_SRC_COLOR: return {0, 1, 1};
        case GL_ONE_MINUS_SRC_COLOR: return {255, -1, 1};
        case GL_DST_COLOR: return {0, 1, 2};
        case GL_ONE_MINUS_DST_COLOR: return {255, -1, 2};
        case GL_SRC_ALPHA: return {0, 1, 3};
        case GL_ONE_MINUS_SRC_ALPHA: return {255, -1, 3};
        case GL_DST_ALPHA: return {0, 1, 4};
        default: return {255, -1, 4};  // GL_ONE_MINUS_DST_ALPHA
    }
}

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
    int32_t count;            // pixels to visit
    fixed a[kAttrCount];      // values at the first visited pixel
    fixed step[kAttrCount];
};

struct poly_modes_t {
    sampler_t sampler;
    blender_t blender;
    int32_t flat8[4];  // the flat colour as channels
};

// Spans without per-pixel lighting. kClamp is off when every smooth channel stays within
// 0..1.0 along the span (see colours_in_range), which saves the clamps; the results are
// the same.
template <bool kDepthTest, bool kDepthWrite, bool kGouraud, bool kTex, bool kBlend, bool kClamp>
void fill_span(span_t& sp, const poly_modes_t& pm) {
    uint32_t* const color = sp.color;
    fixed* const depth = sp.depth;
    const int32_t count = sp.count;
    // Local copies: the stores below could alias the records as far as the compiler knows.
    const sampler_t tex = pm.sampler;
    const blender_t blender = pm.blender;
    const int32_t flat_r8 = pm.flat8[0], flat_g8 = pm.flat8[1], flat_b8 = pm.flat8[2], flat_a8 = pm.flat8[3];
    fixed s = sp.a[kS], t = sp.a[kT], z = sp.a[kZ];
    fixed r = sp.a[kR], g = sp.a[kG], b = sp.a[kB], a = sp.a[kA];
    const fixed ds = sp.step[kS], dt = sp.step[kT], dz = sp.step[kZ];
    const fixed dr = sp.step[kR], dg = sp.step[kG], db = sp.step[kB], da = sp.step[kA];
    const auto to8 = [](fixed c) { return kClamp ? channel8(c) : ((c >> 8) * 0xFF00) >> 16; };
    for (int32_t k = 0; k < count; ++k) {
        if (z > 0 && (!kDepthTest || uint32_t(z) < uint32_t(depth[k]))) {
            int32_t cr, cg, cb, ca;
            if (kGouraud) {
                cr = to8(r), cg = to8(g), cb = to8(b), ca = to8(a);
            } else {
                cr = flat_r8, cg = flat_g8, cb = flat_b8, ca = flat_a8;
            }
            if (kTex) modulate(cr, cg, cb, ca, tex.texel(s, t));
            // Every channel is already within 0..255 here.
            color[k] = kBlend ? blender.blend(cr, cg, cb, ca, color[k])
                              : uint32_t(ca) << 24 | uint32_t(cr) << 16 | uint32_t(cg) << 8 | uint32_t(cb);
            if (kDepthWrite) depth[k] = z;
        }
        z = fixed_add(z, dz);
        if (kTex) s = fixed_add(s, ds), t = fixed_add(t, dt);
        if (kGouraud) r = fixed_add(r, dr), g = fixed_add(g, dg), b = fixed_add(b, db), a = fixed_add(a, da);
    }
}

#if defined(__x86_64__) && !defined(ZOLM_PLAIN_PATHS)
// fill_span eight pixels at a time with AVX2, for every mode but blending. Each lane does the
// scalar loop's integer steps: the k-th pixel's value is start + k·step in wrapping 32-bit
// arithmetic, which is what k wrapping additions give; the depth test compares unsigned by
// flipping the sign bits; _mm256_mullo_epi32 keeps the low 32 bits as the scalar products
// do; texel indices are formed by the same shifts and masks and stay inside the block. A
// lane that fails the test keeps its colour and depth words.
#define ZOLM_WIDE __attribute__((target("avx2")))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // 256-bit helpers with internal linkage only

ZOLM_WIDE inline __m256i lanes_from(fixed value, fixed step) {
    return _mm256_add_epi32(_mm256_set1_epi32(value),
                            _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step)));
}
ZOLM_WIDE inline __m256i eight_steps(fixed step) { return _mm256_set1_epi32(fixed(uint32_t(step) * 8u)); }

// channel8, or without the clamp the same product of a channel known to be in 0..1.0.
template <bool kClamp>
ZOLM_WIDE inline __m256i channel8_wide(__m256i c) {
    if (kClamp) c = _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), _mm256_set1_epi32(fixed_one));
    return _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(c, 8), _mm256_set1_epi32(0xFF00)), 16);
}

// One texel coordinate on eight lanes: (s >> 8) · size8, plus kRound, >> 16, wrapped by mask.
// kRound is 0 for sampler_t::texel and one half (0x8000) for texel_nearest.
template <int32_t kRound>
ZOLM_WIDE inline __m256i texel_coord_wide(__m256i s, uint32_t size8, int32_t mask) {
    __m256i scaled = _mm256_mullo_epi32(_mm256_srai_epi32(s, 8), _mm256_set1_epi32(int32_t(size8)));
    if (kRound != 0) scaled = _mm256_add_epi32(scaled, _mm256_set1_epi32(kRound));
    return _mm256_and_si256(_mm256_srai_epi32(scaled, 16), _mm256_set1_epi32(mask));
}

// sampler_t::texel (kRound 0) or texel_nearest (kRound 0x8000) on eight lanes.
template <int32_t kRound>
ZOLM_WIDE inline __m256i texel_wide(const sampler_t& tex, __m256i s, __m256i t) {
    const __m256i u = texel_coord_wide<kRound>(s, tex.width8, tex.width_mask);
    const __m256i v = texel_coord_wide<kRound>(t, tex.height8, tex.height_mask);
    const __m256i index = _mm256_add_epi32(u, _mm256_sllv_epi32(v, _mm256_set1_epi32(tex.width_shift)));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(tex.pixels), index, 4);
}

// modulate on one channel: c · (the texel's byte at `shift`) / 256.
ZOLM_WIDE inline __m256i modulate_wide(__m256i c, __m256i texel, int shift) {
    const __m256i byte = _mm256_and_si256(_mm256_srli_epi32(texel, shift), _mm256_set1_epi32(0xFF));
    return _mm256_srai_epi32(_mm256_mullo_epi32(c, byte), 8);
}

template <bool kDepthTest, bool kDepthWrite, bool kGouraud, bool kTex, bool kClamp>
ZOLM_WIDE void fill_span_wide(span_t& sp, const poly_modes_t& pm) {
    uint32_t* const color = sp.color;
    fixed* const depth = sp.depth;
    const sampler_t tex = pm.sampler;
    __m256i z = lanes_from(sp.a[kZ], sp.step[kZ]), s = lanes_from(sp.a[kS], sp.step[kS]);
    __m256i t = lanes_from(sp.a[kT], sp.step[kT]);
    __m256i r = lanes_from(sp.a[kR], sp.step[kR]), g = lanes_from(sp.a[kG], sp.step[kG]);
    __m256i b = lanes_from(sp.a[kB], sp.step[kB]), a = lanes_from(sp.a[kA], sp.step[kA]);
    const __m256i dz = eight_steps(sp.step[kZ]), ds = eight_steps(sp.step[kS]), dt = eight_steps(sp.step[kT]);
    const __m256i dr = eight_steps(sp.step[kR]), dg = eight_steps(sp.step[kG]);
    const __m256i db = eight_steps(sp.step[kB]), da = eight_steps(sp.step[kA]);
    const __m256i sign = _mm256_set1_epi32(INT32_MIN), zero = _mm256_setzero_si256();
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int32_t k = 0; k < sp.count; k += 8) {
        // Lanes past the span's end are neither read nor written (masked loads and stores).
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(sp.count - k), lane);
        __m256i pass = _mm256_and_si256(inside, _mm256_cmpgt_epi32(z, zero));
        __m256i old_depth = zero;
        if (kDepthTest) {
            old_depth = _mm256_maskload_epi32(depth + k, inside);
            pass = _mm256_and_si256(pass, _mm256_cmpgt_epi32(_mm256_xor_si256(old_depth, sign), _mm256_xor_si256(z, sign)));
        }
        if (_mm256_movemask_epi8(pass) != 0) {
            __m256i cr, cg, cb, ca;
            if (kGouraud) {
                cr = channel8_wide<kClamp>(r), cg = channel8_wide<kClamp>(g);
                cb = channel8_wide<kClamp>(b), ca = channel8_wide<kClamp>(a);
            } else {
                cr = _mm256_set1_epi32(pm.flat8[0]), cg = _mm256_set1_epi32(pm.flat8[1]);
                cb = _mm256_set1_epi32(pm.flat8[2]), ca = _mm256_set1_epi32(pm.flat8[3]);
            }
            if (kTex) {
                const __m256i texel = texel_wide<0>(tex, s, t);
                cr = modulate_wide(cr, texel, 16), cg = modulate_wide(cg, texel, 8);
                cb = modulate_wide(cb, texel, 0), ca = modulate_wide(ca, texel, 24);
            }
            const __m256i pixel = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(ca, 24), _mm256_slli_epi32(cr, 16)),
                                                  _mm256_or_si256(_mm256_slli_epi32(cg, 8), cb));
            _mm256_maskstore_epi32(reinterpret_cast<int*>(color + k), pass, pixel);
            if (kDepthWrite) _mm256_maskstore_epi32(depth + k, pass, z);
        }
        z = _mm256_add_epi32(z, dz);
        if (kTex) s = _mm256_add_epi32(s, ds), t = _mm256_add_epi32(t, dt);
        if (kGouraud) {
            r = _mm256_add_epi32(r, dr), g = _mm256_add_epi32(g, dg);
            b = _mm256_add_epi32(b, db), a = _mm256_add_epi32(a, da);
        }
    }
}
#pragma GCC diagnostic pop
#endif

// The normal a texel encodes: each channel k becomes (2k − 255) / 255; x from red,
// y from blue, z from green. Looked up from the 256 possible values.
struct texel_normal_table_t {
    fixed component[256];
    texel_normal_table_t() {
        for (uint32_t k = 0; k < 256; ++k) component[k] = fixed_div(fixed(2 * k * 65536u) - fixed_255, fixed_255);
    }
};
const texel_normal_table_t texel_normal_table;

fixed texel_normal_component(uint32_t k) { return texel_normal_table.component[k]; }

// Spans with per-pixel lighting. Lighting dominates, so modes are plain flags here, and the
// pixels that pass the depth test are lit eight at a time (each pixel only reads and writes
// its own colour and depth, so deferring the writes to the batch changes nothing).
void fill_span_phong(span_t& sp, const poly_modes_t& pm, const shade_setup_t& shade, bool depth_test,
                     bool depth_write, bool tex_normals, bool tex_modulate, bool blend) {
    constexpr int kBatch = 8;
    fixed v[kAttrCount];
    std::copy(sp.a, sp.a + kAttrCount, v);
    // A flat face has the same normal all along the span: normalise it once here (the same
    // result as per pixel); otherwise the queued normals are normalised with the batch.
    const bool constant_normal = !tex_normals && sp.step[kNx] == 0 && sp.step[kNy] == 0 && sp.step[kNz] == 0;
    const vec4x_t span_normal = constant_normal ? vm_normalized({v[kNx], v[kNy], v[kNz], 0}) : vec4x_t{};

    int32_t index[kBatch];
    fixed depth[kBatch], s[kBatch], t[kBatch];
    fixed eye[3][kBatch], normal[3][kBatch], lit[4][kBatch];  // component rows, lane by lane
    int queued = 0;
    const auto flush = [&] {
        for (int q = queued; q < kBatch; ++q)  // idle lanes repeat lane 0
            for (int c = 0; c < 3; ++c) eye[c][q] = eye[c][0], normal[c][q] = normal[c][0];
        gl_shade_eval8(shade, eye, normal, !constant_normal, lit);
        for (int q = 0; q < queued; ++q) {
            int32_t cr = lit_channel8(lit[0][q]), cg = lit_channel8(lit[1][q]), cb = lit_channel8(lit[2][q]);
            int32_t ca = lit_channel8(lit[3][q]);
            if (tex_modulate) modulate(cr, cg, cb, ca, pm.sampler.texel(s[q], t[q]));
            const int32_t k = index[q];
            sp.color[k] = blend ? pm.blender.blend(cr, cg, cb, ca, sp.color[k]) : pack(cr, cg, cb, ca);
            if (depth_write) sp.depth[k] = depth[q];
        }
        queued = 0;
    };

    for (int32_t k = 0; k < sp.count; ++k) {
        const fixed z = v[kZ];
        if (z > 0 && (!depth_test || uint32_t(z) < uint32_t(sp.depth[k]))) {
            if (tex_normals) {
                const uint32_t tx = pm.sampler.texel_nearest(v[kS], v[kT]);
                normal[0][queued] = texel_normal_component(tx >> 16 & 0xFF);
                normal[1][queued] = texel_normal_component(tx & 0xFF);
                normal[2][queued] = texel_normal_component(tx >> 8 & 0xFF);
            } else if (constant_normal) {
                normal[0][queued] = span_normal.x, normal[1][queued] = span_normal.y;
                normal[2][queued] = span_normal.z;
            } else {
                normal[0][queued] = v[kNx], normal[1][queued] = v[kNy], normal[2][queued] = v[kNz];
            }
            index[queued] = k;
            depth[queued] = z;
            s[queued] = v[kS];
            t[queued] = v[kT];
            eye[0][queued] = v[kEx], eye[1][queued] = v[kEy], eye[2][queued] = v[kEz];
            if (++queued == kBatch) flush();
        }
        for (int i = 0; i < kAttrCount; ++i) v[i] = fixed_add(v[i], sp.step[i]);
    }
    if (queued) flush();
}

#if defined(__x86_64__) && !defined(ZOLM_PLAIN_PATHS)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// fill_span_phong eight neighbouring pixels at a time with AVX2. Every attribute of pixel
// k + q is formed as start + (k + q)·step in wrapping arithmetic (what the scalar loop's
// additions give); all eight lanes are lit, and only the lanes that pass the depth test and
// lie inside the span are written, each from its own lighting (lighting a pixel that is then
// dropped writes nothing; it may fill a specular power cache entry, which holds the same
// value whenever it is filled). The lighting itself is gl_shade_eval8, exact per lane.
ZOLM_WIDE void fill_span_phong_wide(span_t& sp, const poly_modes_t& pm, const shade_setup_t& shade,
                                    bool depth_test, bool depth_write, bool tex_normals, bool tex_modulate,
                                    bool blend) {
    const bool constant_normal = !tex_normals && sp.step[kNx] == 0 && sp.step[kNy] == 0 && sp.step[kNz] == 0;
    const vec4x_t span_normal = constant_normal ? vm_normalized({sp.a[kNx], sp.a[kNy], sp.a[kNz], 0}) : vec4x_t{};
    __m256i value[kAttrCount], step[kAttrCount];
    for (int i = 0; i < kAttrCount; ++i) value[i] = lanes_from(sp.a[i], sp.step[i]), step[i] = eight_steps(sp.step[i]);
    const __m256i sign = _mm256_set1_epi32(INT32_MIN), zero = _mm256_setzero_si256();
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    alignas(32) fixed eye[3][8], normal[3][8], lit[4][8];
    if (constant_normal)
        for (int q = 0; q < 8; ++q) normal[0][q] = span_normal.x, normal[1][q] = span_normal.y, normal[2][q] = span_normal.z;
    for (int32_t k = 0; k < sp.count; k += 8) {
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(sp.count - k), lane);
        const __m256i z = value[kZ];
        __m256i pass = _mm256_and_si256(inside, _mm256_cmpgt_epi32(z, zero));
        const __m256i old_depth = _mm256_maskload_epi32(sp.depth + k, inside);
        if (depth_test)
            pass = _mm256_and_si256(pass, _mm256_cmpgt_epi32(_mm256_xor_si256(old_depth, sign), _mm256_xor_si256(z, sign)));
        const int passing = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
        if (passing != 0) {
            alignas(32) fixed ss[8], ts[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(ss), value[kS]);
            _mm256_store_si256(reinterpret_cast<__m256i*>(ts), value[kT]);
            for (int c = 0; c < 3; ++c) _mm256_store_si256(reinterpret_cast<__m256i*>(eye[c]), value[kEx + c]);
            if (tex_normals) {  // texel_nearest and the table lookups on the lanes
                const __m256i texel = texel_wide<0x8000>(pm.sampler, value[kS], value[kT]);
                const int* components = texel_normal_table.component;
                const __m256i byte = _mm256_set1_epi32(0xFF);
                const int shifts[3] = {16, 0, 8};  // x from red, y from blue, z from green
                for (int c = 0; c < 3; ++c)
                    _mm256_store_si256(reinterpret_cast<__m256i*>(normal[c]),
                                       _mm256_i32gather_epi32(components, _mm256_and_si256(_mm256_srli_epi32(texel, shifts[c]), byte), 4));
            } else if (!constant_normal) {
                for (int c = 0; c < 3; ++c) _mm256_store_si256(reinterpret_cast<__m256i*>(normal[c]), value[kNx + c]);
            }
            gl_shade_eval8(shade, eye, normal, !constant_normal, lit);
            if (!blend) {  // lit_channel8, modulate and pack on the lanes, as below
                __m256i c[4];
                for (int i = 0; i < 4; ++i)
                    c[i] = _mm256_srai_epi32(
                        _mm256_mullo_epi32(_mm256_srai_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(lit[i])), 8),
                                           _mm256_set1_epi32(0xFF00)),
                        16);
                if (tex_modulate) {
                    const __m256i texel = texel_wide<0>(pm.sampler, value[kS], value[kT]);
                    c[0] = modulate_wide(c[0], texel, 16), c[1] = modulate_wide(c[1], texel, 8);
                    c[2] = modulate_wide(c[2], texel, 0), c[3] = modulate_wide(c[3], texel, 24);
                }
                const __m256i byte = _mm256_set1_epi32(0xFF);
                const __m256i pixel = _mm256_or_si256(
                    _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(c[3], byte), 24),
                                    _mm256_slli_epi32(_mm256_and_si256(c[0], byte), 16)),
                    _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(c[1], byte), 8), _mm256_and_si256(c[2], byte)));
                _mm256_maskstore_epi32(reinterpret_cast<int*>(sp.color + k), pass, pixel);
            } else {
                for (int q = 0; q < 8; ++q) {
                    if (!(passing >> q & 1)) continue;
                    int32_t cr = lit_channel8(lit[0][q]), cg = lit_channel8(lit[1][q]), cb = lit_channel8(lit[2][q]);
                    int32_t ca = lit_channel8(lit[3][q]);
                    if (tex_modulate) modulate(cr, cg, cb, ca, pm.sampler.texel(ss[q], ts[q]));
                    uint32_t& out = sp.color[k + q];
                    out = pm.blender.blend(cr, cg, cb, ca, out);
                }
            }
            if (depth_write) _mm256_maskstore_epi32(sp.depth + k, pass, z);
        }
        for (int i = 0; i < kAttrCount; ++i) value[i] = _mm256_add_epi32(value[i], step[i]);
    }
}
#pragma GCC diagnostic pop
#endif

using span_fn = void (*)(span_t&, const poly_modes_t&);

template <int kIndex>
constexpr span_fn span_entry() {
    return &fill_span<(kIndex & 1) != 0, (kIndex & 2) != 0, (kIndex & 4) != 0, (kIndex & 8) != 0,
                      (kIndex & 16) != 0, (kIndex & 32) == 0>;
}

template <int... kIndex>
constexpr auto make_span_table(std::integer_sequence<int, kIndex...>) {
    return std::array<span_fn, sizeof...(kIndex)>{span_entry<kIndex>()...};
}

// Indexed by depth test 1, depth writes 2, smooth 4, texture 8, blending 16, no clamp 32.
constexpr auto span_table = make_span_table(std::make_integer_sequence<int, 64>{});

#if defined(__x86_64__) && !defined(ZOLM_PLAIN_PATHS)
// The same index; blending stays with fill_span.
template <int kIndex>
constexpr span_fn wide_span_entry() {
    if constexpr ((kIndex & 16) != 0) return span_entry<kIndex>();
    else
        return &fill_span_wide<(kIndex & 1) != 0, (kIndex & 2) != 0, (kIndex & 4) != 0, (kIndex & 8) != 0,
                               (kIndex & 32) == 0>;
}
template <int... kIndex>
constexpr auto make_wide_span_table(std::integer_sequence<int, kIndex...>) {
    return std::array<span_fn, sizeof...(kIndex)>{wide_span_entry<kIndex>()...};
}
constexpr auto wide_span_table = make_wide_span_table(std::make_integer_sequence<int, 64>{});
bool wide_spans_available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#else
constexpr auto& wide_span_table = span_table;
constexpr auto fill_span_phong_wide = fill_span_phong;
bool wide_spans_available() { return false; }
#endif

// True when every smooth channel stays within 0..1.0 along the span, so the clamps can go:
// both ends inside, and a width below 32768 so that w << 16 is a positive 16.16 value and
// each step is at most (end − start) / w, keeping k·step between the ends for k < w.
// Wider spans wrap the width, flip the steps' signs and need the clamped path.
bool colours_in_range(const edge_t& l, const edge_t& r) {
    if (r.x - l.x >= 32768) return false;
    bool inside = true;
    for (int i = kR; i <= kA; ++i) {
        inside &= uint32_t(l.a[i]) <= uint32_t(fixed_one);
        inside &= uint32_t(r.a[i]) <= uint32_t(fixed_one);
    }
    return inside;
}

}  // namespace

int gl_rasterizer_setup(framebuffer_t* framebuffer) {
    fb = framebuffer;
    xres = yres = 0;
    scanline_offset = std::vector<int32_t>();
    left_edge = std::vector<edge_t>();
    right_edge = std::vector<edge_t>();
    if (!fb || !fb->color || !fb->depth || fb->width <= 0 || fb->height <= 0) return 0;
    try {
        scanline_offset.resize(size_t(fb->height));
        left_edge.resize(size_t(fb->height));
        right_edge.resize(size_t(fb->height));
        edge_walks.resize(kVertexBufferSize);  // the longest polygon glEnd hands over
    } catch (const std::bad_alloc&) {
        scanline_offset = std::vector<int32_t>();
        left_edge = std::vector<edge_t>();
        right_edge = std::vector<edge_t>();
        return -1;
    }
    xres = fb->width;
    yres = fb->height;
    for (int32_t y = 0; y < yres; ++y) scanline_offset[size_t(y)] = y * xres;
    return 0;
}

namespace {

// The shortcuts below skip work whose result is never seen; the plain build leaves them out
// and the tests switch them off to compare both paths.
#ifdef ZOLM_PLAIN_PATHS
constexpr bool kShortcutsBuilt = false;
#else
constexpr bool kShortcutsBuilt = true;
#endif
bool shortcuts_on = true;

// True when some row in [row_from, row_to) has a span with a pixel inside the buffer: the
// same test the row loop makes before it draws anything.
bool any_span_visible(int32_t row_from, int32_t row_to) {
    for (int32_t y = row_from; y < row_to; ++y) {
        const int32_t l = left_edge[size_t(y)].x, r = right_edge[size_t(y)].x;
        if (std::max(l, 0) < std::min(xres, r)) return true;
    }
    return false;
}

// True when the four colour channels are the same at every vertex. Each edge slope and span
// step is then a quotient of 0, which is 0, so every pixel sees exactly the vertices' colour:
// the flat path with that colour (channel8, as the clamped span converts it; inside 0..1.0
// the clamp-free conversion is the same) draws the same pixels.
bool same_colour_everywhere(const vertex_t* v, int n) {
    for (int i = 1; i < n; ++i)
        if (v[i].r != v[0].r || v[i].g != v[0].g || v[i].b != v[0].b || v[i].a != v[0].a) return false;
    return true;
}

template <int kWalked>
void walk_polygon(const vertex_t* v, int n, int32_t& top, int32_t& bottom) {
    for (int i = 0; i < n; ++i) walk_edge<kWalked>(v[i], v[i + 1 < n ? i + 1 : 0], top, bottom);
}

// Walks every edge's x first and the attributes only if a span shows: a polygon facing away
// (or wholly off the buffer) draws nothing in the row loop, so its attribute rows are never
// read (each polygon reads only rows it wrote itself, see row_of_y) and need not be written.
// The x and attribute tables are separate fields, written edge by edge in the same order as
// walk_polygon writes them, so the tables end the same. Returns whether anything can show.
template <int kWalked>
bool walk_polygon_if_visible(const vertex_t* v, int n, int32_t& top, int32_t& bottom) {
    int walks = 0;
    for (int i = 0; i < n; ++i)
        if (walk_edge_x(v[i], v[i + 1 < n ? i + 1 : 0], top, bottom, edge_walks[size_t(walks)])) ++walks;
    if (!any_span_visible(std::max(top, 0), std::min(bottom, int32_t(yres)))) return false;
    for (int i = 0; i < walks; ++i) walk_edge_attrs<kWalked>(edge_walks[size_t(i)]);
    return true;
}

// Walks the polygon's edges into the tables with `walked` attributes; false when the row
// loop would draw nothing.
bool walk_polygon(const vertex_t* v, int n, int walked, int32_t& top, int32_t& bottom) {
    if (kShortcutsBuilt && shortcuts_on && size_t(n) <= edge_walks.size()) {
        if (walked == kAttrCount) return walk_polygon_if_visible<kAttrCount>(v, n, top, bottom);
        if (walked == kA + 1) return walk_polygon_if_visible<kA + 1>(v, n, top, bottom);
        return walk_polygon_if_visible<kZ + 1>(v, n, top, bottom);
    }
    if (walked == kAttrCount)
        walk_polygon<kAttrCount>(v, n, top, bottom);
    else if (walked == kA + 1)
        walk_polygon<kA + 1>(v, n, top, bottom);
    else
        walk_polygon<kZ + 1>(v, n, top, bottom);
    return true;
}

// 1 / (w · 65536.0) for the common span widths, as fixed_divider computes it: a divider from
// the table divides exactly as one constructed from w << 16.
struct width_inverses_t {
    static constexpr int32_t kCount = 2048;
    double inverse[kCount];
    width_inverses_t() {
        for (int32_t w = 0; w < kCount; ++w) inverse[w] = 1.0 / double(int64_t(w) << 16);
    }
};
const width_inverses_t width_inverses;

// The divider by a span width w > 0, given as wide = w << 16 (wrapped).
fixed_divider width_divider(int32_t w, fixed wide) {
    if (kShortcutsBuilt && shortcuts_on && w < width_inverses_t::kCount)
        return fixed_divider::of_positive(wide, width_inverses.inverse[w]);
    return fixed_divider(wide);
}

using phong_span_fn = void (*)(span_t&, const poly_modes_t&, const shade_setup_t&, bool, bool, bool, bool, bool);

// What the rows of one polygon are filled with.
struct row_fill_t {
    const poly_modes_t& pm;
    const shade_setup_t& shade;  // filled only for per-pixel lighting
    const std::array<span_fn, 64>& spans;
    phong_span_fn phong_span;
    int modes;
    bool phong, gouraud, depth_test, depth_write, tex_normals, tex_modulate, blend;
};

// The per-row span set-up over the polygon's rows; kWalked attributes (fixed per polygon, so
// the attribute loops unroll).
template <int kWalked>
void fill_rows(int32_t row_from, int32_t row_to, const row_fill_t& f) {
    // Attributes the span does not walk start and stay at 0 (flat colour comes from pm).
    span_t sp;
    for (int i = kWalked; i < kAttrCount; ++i) sp.a[i] = sp.step[i] = 0;
    for (int32_t y = row_from; y < row_to; ++y) {
        const edge_t& l = left_edge[size_t(y)];
        const edge_t& r = right_edge[size_t(y)];
        const int32_t w = r.x - l.x;
        const int32_t j_from = std::max(l.x, 0), j_to = std::min(xres, r.x);
        if (j_from >= j_to) continue;
        // Steps over the span width as a 16.16 value (wrapping, as that value would).
        const fixed wide = fixed(uint32_t(w) << 16);
        if (w > 0 && wide != 0) {
            const fixed_divider by_width = width_divider(w, wide);
            for (int i = 0; i < kWalked; ++i) sp.step[i] = by_width(fixed_sub(r.a[i], l.a[i]));
        } else {
            for (int i = 0; i < kWalked; ++i) sp.step[i] = 0;
        }
        for (int i = 0; i < kWalked; ++i) sp.a[i] = advance(l.a[i], sp.step[i], j_from - l.x);  // columns left of 0 stepped over
        const int32_t offset = scanline_offset[size_t(y)] + j_from;
        sp.color = fb->color + offset;
        sp.depth = fb->depth + offset;
        sp.count = j_to - j_from;
        if (f.phong)
            f.phong_span(sp, f.pm, f.shade, f.depth_test, f.depth_write, f.tex_normals, f.tex_modulate, f.blend);
        else
            f.spans[size_t(f.modes | (f.gouraud && colours_in_range(l, r) ? 32 : 0))](sp, f.pm);
    }
}

}  // namespace

void gl_rasterizer_set_shortcuts(bool on) { shortcuts_on = on; }
bool gl_shortcuts_enabled() { return kShortcutsBuilt && shortcuts_on; }

void gl_draw_polygon(vertex_t* v, int n) {
    if (!can_draw() || n < 1) return;

    const bool phong = gl_enabled(GL_PHONG) && gl_enabled(GL_LIGHTING);
    // A smooth polygon with one colour at every corner draws as a flat one (see
    // same_colour_everywhere); per-pixel lighting ignores the colour either way.
    const bool gouraud = gl_enabled(GL_SMOOTH) &&
                         !(kShortcutsBuilt && shortcuts_on && !phong && same_colour_everywhere(v, n));
    const texture_t* tex = nullptr;
    if (gl_enabled(GL_TEXTURE_2D) && state.bound_texture != 0 && state.bound_texture < unsigned(kTextureNames)) {
        const texture_t* t = state.textures[state.bound_texture].get();
        if (t && !t->pixels.empty()) tex = t;  // an empty block is no image
    }
    // Attributes 0 .. walked − 1 are interpolated for this polygon: s, t, z always, the colour
    // when smooth, normal and eye position with per-pixel lighting. Per-pixel lighting walks
    // the colour as well, unused, so that the walked set is one contiguous run.
    const int walked = phong ? kAttrCount : gouraud ? kA + 1 : kZ + 1;

    int32_t top = yres, bottom = 0;
    if (!walk_polygon(v, n, walked, top, bottom)) return;

    const int32_t row_from = std::max(top, 0), row_to = std::min(bottom, int32_t(yres));
    if (row_from >= row_to) return;

    const bool depth_test = gl_enabled(GL_DEPTH_TEST), depth_write = gl_enabled(kDepthWriteBit);
    const bool tex_normals = tex && gl_enabled(GL_TEXTURE_NORMALS);
    const bool tex_modulate = tex && !tex_normals;
    const bool blend = gl_enabled(GL_BLEND) && !(state.blend_src == GL_ONE && state.blend_dst == GL_ZERO);

    poly_modes_t pm;
    pm.sampler = tex ? make_sampler(*tex) : sampler_t{};
    pm.blender = blend ? blender_t{make_factor(state.blend_src), make_factor(state.blend_dst)} : blender_t{};
    pm.flat8[0] = channel8(v[0].r), pm.flat8[1] = channel8(v[0].g);  // read only when flat
    pm.flat8[2] = channel8(v[0].b), pm.flat8[3] = channel8(v[0].a);
    shade_setup_t shade;  // filled only for per-pixel lighting
    if (phong) gl_shade_prepare(&shade);
    const int modes = (depth_test ? 1 : 0) | (depth_write ? 2 : 0) | (gouraud ? 4 : 0) | (tex_modulate ? 8 : 0) |
                      (blend ? 16 : 0);

    const bool use_wide = kShortcutsBuilt && shortcuts_on && wide_spans_available();
    const row_fill_t f = {pm,
                          shade,
                          use_wide ? wide_span_table : span_table,
                          use_wide ? fill_span_phong_wide : fill_span_phong,
                          modes,
                          phong,
                          gouraud,
                          depth_test,
                          depth_write,
                          tex_normals,
                          tex_modulate,
                          blend};
    if (walked == kAttrCount)
        fill_rows<kAttrCount>(row_from, row_to, f);
    else if (walked == kA + 1)
        fill_rows<kA + 1>(row_from, row_to, f);
    else
        fill_rows<kZ + 1>(row_from, row_to, f);
}

void gl_draw_point(vertex_t* v) {
    if (!can_draw()) return;
    const auto channel = [](fixed c) { return std::clamp(lit_channel8(c), 0, 255); };
    const uint32_t pixel = pack(channel(v->r), channel(v->g), channel(v->b), channel(v->a));
    const int32_t size = std::max(fixed_add(state.point_size, fixed_half) >> 16, 1);
    const int32_t x0 = fixed_to_int(v->x) - size / 2, y0 = fixed_to_int(v->y) - size / 2;
    // Only the part of the square inside the buffer is visited; 64-bit ends avoid overflow.
    const int32_t i_from = std::max(0, -y0), j_from = std::max(0, -x0);
    const int32_t i_to = int32_t(std::min<int64_t>(size, int64_t(yres) - y0));
    const int32_t j_to = int32_t(std::min<int64_t>(size, int64_t(xres) - x0));
    const bool depth_test = gl_enabled(GL_DEPTH_TEST), depth_write = gl_enabled(kDepthWriteBit);
    for (int32_t i = i_from; i < i_to; ++i) {
        for (int32_t j = j_from; j < j_to; ++j) {
            const int32_t offset = scanline_offset[size_t(y0 + i)] + x0 + j;
            if (depth_test && !(uint32_t(v->z) < uint32_t(fb->depth[offset]))) continue;
            fb->color[offset] = pixel;
            if (depth_write) fb->depth[offset] = v->z;
        }
    }
}

void gl_draw_line(vertex_t*) {}
void gl_draw_rect() {}
