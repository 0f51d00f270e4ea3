// spans.cpp — the per-pixel loops of polygon filling, one row (span) at a time.
//
// The loops without per-pixel lighting are template instances, one per combination of the
// modes that stay fixed for a whole polygon (depth test, depth writes, smooth colour, texture,
// blending), so that no pixel branches on a mode. All interpolation is wrapping 32-bit
// addition. These are the reference forms: each lane set's forms (lane_paths.h) give every
// pixel exactly what they give.
#include "gl/spans.h"

#include <new>      // std::bad_alloc from the texels' unit normals
#include <utility>  // std::integer_sequence for the span table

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

// The normal a texel encodes: each channel k becomes (2k − 255) / 255; x from red,
// y from blue, z from green. Looked up from the 256 possible values.
struct texel_normal_table_t {
    fixed component[256];
    texel_normal_table_t() {
        for (uint32_t k = 0; k < 256; ++k) component[k] = fixed_div(fixed(2 * k * 65536u) - fixed_255, fixed_255);
    }
};
const texel_normal_table_t texel_normal_table;

vec4x_t texel_unit_normal(uint32_t tx) {
    return vm_normalized({texel_normal_table.component[tx >> 16 & 0xFF], texel_normal_table.component[tx & 0xFF],
                          texel_normal_table.component[tx >> 8 & 0xFF], 0});
}

// Spans with per-pixel lighting, a pixel at a time. Lighting dominates, so the modes are plain
// flags here.
void fill_span_phong(span_t& sp, const poly_modes_t& pm, const shade_setup_t& shade, const phong_modes_t& m) {
    fixed v[kAttrCount];
    std::copy(sp.a, sp.a + kAttrCount, v);
    const span_normal_t normal_of_span = span_normal_of(sp, m.tex_normals);
    for (int32_t k = 0; k < sp.count; ++k) {
        const fixed z = v[kZ];
        if (z > 0 && (!m.depth_test || uint32_t(z) < uint32_t(sp.depth[k]))) {
            vec4x_t normal = normal_of_span.unit;
            if (m.tex_normals) {
                normal = texel_unit_normal(pm.sampler.texel_nearest(v[kS], v[kT]));
            } else if (!normal_of_span.constant) {
                normal = vm_normalized({v[kNx], v[kNy], v[kNz], 0});
            }
            const vec4x_t lit = gl_shade_eval(shade, {v[kEx], v[kEy], v[kEz], fixed_one}, normal);
            int32_t cr = lit_channel8(lit.x), cg = lit_channel8(lit.y), cb = lit_channel8(lit.z);
            int32_t ca = lit_channel8(lit.w);
            if (m.tex_modulate) modulate(cr, cg, cb, ca, pm.sampler.texel(v[kS], v[kT]));
            sp.color[k] = m.blend ? pm.blender.blend(cr, cg, cb, ca, sp.color[k]) : pack(cr, cg, cb, ca);
            if (m.depth_write) sp.depth[k] = z;
        }
        for (int i = 0; i < kAttrCount; ++i) v[i] = fixed_add(v[i], sp.step[i]);
    }
}

template <int kIndex>
constexpr span_fn span_entry() {
    return &fill_span<(kIndex & kSpanDepthTest) != 0, (kIndex & kSpanDepthWrite) != 0, (kIndex & kSpanSmooth) != 0,
                      (kIndex & kSpanTexture) != 0, (kIndex & kSpanBlend) != 0, (kIndex & kSpanInRange) == 0>;
}

template <int... kIndex>
constexpr auto make_span_table(std::integer_sequence<int, kIndex...>) {
    return std::array<span_fn, sizeof...(kIndex)>{span_entry<kIndex>()...};
}


}  // namespace

constexpr span_table_t one_pixel_spans = make_span_table(std::make_integer_sequence<int, kSpanTableSize>{});
constexpr phong_span_fn one_pixel_phong_span = fill_span_phong;

const fixed* texel_normal_components() { return texel_normal_table.component; }

const fixed* texel_unit_normals(texture_t& t) {
    // Three words a texel: beyond a million texels (12 MB) the spans normalise per pixel.
    constexpr size_t kMostTexels = size_t(1) << 20;
    if (t.pixels.size() > kMostTexels) return nullptr;
    if (t.unit_normals.empty()) {
        try {
            t.unit_normals.resize(3 * t.pixels.size());
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        fixed* out = t.unit_normals.data();
        for (const uint32_t tx : t.pixels) {
            const vec4x_t n = texel_unit_normal(tx);
            *out++ = n.x, *out++ = n.y, *out++ = n.z;
        }
    }
    return t.unit_normals.data();
}

span_normal_t span_normal_of(const span_t& sp, bool tex_normals) {
    const bool constant = !tex_normals && sp.step[kNx] == 0 && sp.step[kNy] == 0 && sp.step[kNz] == 0;
    return {constant, constant ? vm_normalized({sp.a[kNx], sp.a[kNy], sp.a[kNz], 0}) : vec4x_t{}};
}

// The lane sets' records (lane_paths.cpp, lane_paths_avx2.cpp), constant-initialised.
extern const lane_paths_t four_lane_paths, eight_lane_paths;

const lane_paths_t* lane_paths(LaneSet set) {
    if (!lane_set_runs(set)) return nullptr;
#ifdef ZOLM_LANES_AVX2
    if (set == LaneSet::eight) return &eight_lane_paths;
#endif
#ifdef ZOLM_LANES_FOUR
    return &four_lane_paths;
#else
    return nullptr;
#endif
}

span_fn span_for(const span_table_t* lanes, int index) {
    const span_fn wide = lanes ? (*lanes)[size_t(index)] : nullptr;
    return wide ? wide : one_pixel_spans[size_t(index)];
}
