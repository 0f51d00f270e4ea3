// spans.cpp — the per-pixel loops of polygon filling, one row (span) at a time.
//
// The loops without per-pixel lighting are template instances, one per combination of the
// modes that stay fixed for a whole polygon (depth test, depth writes, smooth colour, texture,
// blending), so that no pixel branches on a mode. All interpolation is wrapping 32-bit
// addition; the eight-lane forms give every pixel exactly what the one-pixel forms give.
#include "gl/spans.h"

#include <utility>  // std::integer_sequence for the span tables

#include "gl/lanes.h"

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

namespace {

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

#ifdef ZOLM_LANES_AVX2
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // 256-bit helpers with internal linkage only

// One texel coordinate on eight lanes: (s >> 8) · size8, plus kRound, >> 16, wrapped by mask.
// kRound is 0 for sampler_t::texel and one half (0x8000) for texel_nearest.
template <int32_t kRound>
ZOLM_AVX2 inline __m256i texel_coord_wide(__m256i s, uint32_t size8, int32_t mask) {
    __m256i scaled = _mm256_mullo_epi32(_mm256_srai_epi32(s, 8), _mm256_set1_epi32(int32_t(size8)));
    if (kRound != 0) scaled = _mm256_add_epi32(scaled, _mm256_set1_epi32(kRound));
    return _mm256_and_si256(_mm256_srai_epi32(scaled, 16), _mm256_set1_epi32(mask));
}

// sampler_t::texel (kRound 0) or texel_nearest (kRound 0x8000) on eight lanes.
template <int32_t kRound>
ZOLM_AVX2 inline __m256i texel_wide(const sampler_t& tex, __m256i s, __m256i t) {
    const __m256i u = texel_coord_wide<kRound>(s, tex.width8, tex.width_mask);
    const __m256i v = texel_coord_wide<kRound>(t, tex.height8, tex.height_mask);
    const __m256i index = _mm256_add_epi32(u, _mm256_sllv_epi32(v, _mm256_set1_epi32(tex.width_shift)));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(tex.pixels), index, 4);
}

// modulate on one channel: c · (the texel's byte at `shift`) / 256.
ZOLM_AVX2 inline __m256i modulate_wide(__m256i c, __m256i texel, int shift) {
    const __m256i byte = _mm256_and_si256(_mm256_srli_epi32(texel, shift), _mm256_set1_epi32(0xFF));
    return _mm256_srai_epi32(_mm256_mullo_epi32(c, byte), 8);
}

// fill_span eight pixels at a time, for every mode but blending. Each lane does the scalar
// loop's integer steps: the k-th pixel's value is start + k·step in wrapping 32-bit
// arithmetic, which is what k wrapping additions give; the depth test compares unsigned by
// flipping the sign bits; _mm256_mullo_epi32 keeps the low 32 bits as the scalar products
// do; texel indices are formed by the same shifts and masks and stay inside the block. A
// lane that fails the test keeps its colour and depth words.
template <bool kDepthTest, bool kDepthWrite, bool kGouraud, bool kTex, bool kClamp>
ZOLM_AVX2 void fill_span_wide(span_t& sp, const poly_modes_t& pm) {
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
                cr = channel8_lanes<kClamp>(r), cg = channel8_lanes<kClamp>(g);
                cb = channel8_lanes<kClamp>(b), ca = channel8_lanes<kClamp>(a);
            } else {
                cr = _mm256_set1_epi32(pm.flat8[0]), cg = _mm256_set1_epi32(pm.flat8[1]);
                cb = _mm256_set1_epi32(pm.flat8[2]), ca = _mm256_set1_epi32(pm.flat8[3]);
            }
            if (kTex) {
                const __m256i texel = texel_wide<0>(tex, s, t);
                cr = modulate_wide(cr, texel, 16), cg = modulate_wide(cg, texel, 8);
                cb = modulate_wide(cb, texel, 0), ca = modulate_wide(ca, texel, 24);
            }
            // Every channel is already within 0..255 here.
            _mm256_maskstore_epi32(reinterpret_cast<int*>(color + k), pass, pack_lanes(cr, cg, cb, ca));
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

// The normal of a span whose normal does not change along it (a flat face, and not taken from
// the texture): normalised once for the whole span, which gives the same result as per pixel.
struct span_normal_t {
    bool constant;
    vec4x_t unit;  // valid when constant
};

span_normal_t span_normal_of(const span_t& sp, bool tex_normals) {
    const bool constant = !tex_normals && sp.step[kNx] == 0 && sp.step[kNy] == 0 && sp.step[kNz] == 0;
    return {constant, constant ? vm_normalized({sp.a[kNx], sp.a[kNy], sp.a[kNz], 0}) : vec4x_t{}};
}

// Spans with per-pixel lighting. Lighting dominates, so modes are plain flags here, and the
// pixels that pass the depth test are lit eight at a time (each pixel only reads and writes
// its own colour and depth, so deferring the writes to the batch changes nothing).
void fill_span_phong(span_t& sp, const poly_modes_t& pm, const shade_setup_t& shade, const phong_modes_t& m) {
    const bool depth_test = m.depth_test, depth_write = m.depth_write, tex_normals = m.tex_normals;
    const bool tex_modulate = m.tex_modulate, blend = m.blend;
    constexpr int kBatch = 8;
    fixed v[kAttrCount];
    std::copy(sp.a, sp.a + kAttrCount, v);
    // Normals that change along the span are normalised with their batch.
    const span_normal_t normal_of_span = span_normal_of(sp, tex_normals);
    const bool constant_normal = normal_of_span.constant;
    const vec4x_t span_normal = normal_of_span.unit;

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

#ifdef ZOLM_LANES_AVX2
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // 256-bit helpers with internal linkage only

// fill_span_phong eight neighbouring pixels at a time. Every attribute of pixel k + q is
// formed as start + (k + q)·step in wrapping arithmetic (what the scalar loop's additions
// give); all eight lanes are lit, and only the lanes that pass the depth test and lie inside
// the span are written, each from its own lighting (lighting a pixel that is then dropped
// writes nothing; it may fill a specular power cache entry, which holds the same value
// whenever it is filled). The lighting itself is gl_shade_eval8, exact per lane.
ZOLM_AVX2 void fill_span_phong_wide(span_t& sp, const poly_modes_t& pm, const shade_setup_t& shade,
                                    const phong_modes_t& m) {
    const bool depth_test = m.depth_test, depth_write = m.depth_write, tex_normals = m.tex_normals;
    const bool tex_modulate = m.tex_modulate, blend = m.blend;
    const span_normal_t normal_of_span = span_normal_of(sp, tex_normals);
    const bool constant_normal = normal_of_span.constant;
    const vec4x_t span_normal = normal_of_span.unit;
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
                    c[i] = channel8_lanes<false>(_mm256_load_si256(reinterpret_cast<const __m256i*>(lit[i])));
                if (tex_modulate) {
                    const __m256i texel = texel_wide<0>(pm.sampler, value[kS], value[kT]);
                    c[0] = modulate_wide(c[0], texel, 16), c[1] = modulate_wide(c[1], texel, 8);
                    c[2] = modulate_wide(c[2], texel, 0), c[3] = modulate_wide(c[3], texel, 24);
                }
                for (int i = 0; i < 4; ++i) c[i] = low_byte_lanes(c[i]);  // lit channels may leave 0..255
                _mm256_maskstore_epi32(reinterpret_cast<int*>(sp.color + k), pass, pack_lanes(c[0], c[1], c[2], c[3]));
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

template <int kIndex>
constexpr span_fn span_entry() {
    return &fill_span<(kIndex & kSpanDepthTest) != 0, (kIndex & kSpanDepthWrite) != 0, (kIndex & kSpanSmooth) != 0,
                      (kIndex & kSpanTexture) != 0, (kIndex & kSpanBlend) != 0, (kIndex & kSpanInRange) == 0>;
}

template <int... kIndex>
constexpr auto make_span_table(std::integer_sequence<int, kIndex...>) {
    return std::array<span_fn, sizeof...(kIndex)>{span_entry<kIndex>()...};
}

#ifdef ZOLM_LANES_AVX2
// The same index; blending stays with fill_span.
template <int kIndex>
constexpr span_fn wide_span_entry() {
    if constexpr ((kIndex & kSpanBlend) != 0)
        return span_entry<kIndex>();
    else
        return &fill_span_wide<(kIndex & kSpanDepthTest) != 0, (kIndex & kSpanDepthWrite) != 0,
                               (kIndex & kSpanSmooth) != 0, (kIndex & kSpanTexture) != 0, (kIndex & kSpanInRange) == 0>;
}
template <int... kIndex>
constexpr auto make_wide_span_table(std::integer_sequence<int, kIndex...>) {
    return std::array<span_fn, sizeof...(kIndex)>{wide_span_entry<kIndex>()...};
}
#endif

}  // namespace

constexpr span_table_t one_pixel_spans = make_span_table(std::make_integer_sequence<int, 64>{});
constexpr phong_span_fn one_pixel_phong_span = fill_span_phong;
#ifdef ZOLM_LANES_AVX2
constexpr span_table_t eight_pixel_spans = make_wide_span_table(std::make_integer_sequence<int, 64>{});
constexpr phong_span_fn eight_pixel_phong_span = fill_span_phong_wide;
#else
constexpr span_table_t eight_pixel_spans = one_pixel_spans;
constexpr phong_span_fn eight_pixel_phong_span = fill_span_phong;
#endif
