// gl_rasterizer.cpp — drawing a polygon (its modes, its edges, then its rows span by span)
// and points.
#include "gl/gl_rasterizer.h"

#include <algorithm>
#include <new>  // std::bad_alloc from the table allocations
#include <vector>

#include "gl/edge_walk.h"
#include "gl/shade.h"
#include "gl/spans.h"

namespace {

bool can_draw(const GlContext& c) {
    const framebuffer_t& fb = c.state.framebuffer;
    return fb.color && fb.depth && c.raster.xres > 0 && c.raster.yres > 0;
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

// The divider by a span width w > 0, given as wide = w << 16 (wrapped); from the table when
// `reciprocals` allows.
fixed_divider width_divider(int32_t w, fixed wide, bool reciprocals) {
    if (reciprocals && w < width_inverses_t::kCount) return fixed_divider::of_positive(wide, width_inverses.inverse[w]);
    return fixed_divider(wide);
}

// What the rows of one polygon are filled with.
struct row_fill_t {
    const raster_state_t& raster;
    const framebuffer_t& fb;
    const poly_modes_t& pm;
    const shade_setup_t& shade;  // filled only for per-pixel lighting
    span_fn span, span_in_range;  // the latter for rows whose smooth channels stay within 0..1.0
    phong_span_fn phong_span;
    phong_modes_t phong_modes;
    bool phong, gouraud;
    bool reciprocals;  // span widths' reciprocals from the table
};

// The per-row span set-up over the polygon's rows; Walked the set of attributes walked (fixed
// per polygon, so the attribute loops unroll).
template <class Walked>
void fill_rows(row_range_t rows, const row_fill_t& f) {
    const raster_state_t& rs = f.raster;
    // Attributes the span does not walk start and stay at 0 (flat colour comes from pm).
    span_t sp;
    for (int i = 0; i < kAttrCount; ++i)
        if (!(Walked::bits >> i & 1)) sp.a[i] = sp.step[i] = 0;
    for (int32_t y = rows.from; y < rows.to; ++y) {
        const edge_t& l = rs.left[size_t(y)];
        const edge_t& r = rs.right[size_t(y)];
        const int32_t w = r.x - l.x;
        const int32_t j_from = std::max(l.x, 0), j_to = std::min(rs.xres, r.x);
        if (j_from >= j_to) continue;
        // Steps over the span width as a 16.16 value (wrapping, as that value would).
        const fixed wide = fixed(uint32_t(w) << 16);
        if (w > 0 && wide != 0) {
            const fixed_divider by_width = width_divider(w, wide, f.reciprocals);
            Walked::each([&](int i) { sp.step[i] = by_width(fixed_sub(r.a[i], l.a[i])); });
        } else {
            Walked::each([&](int i) { sp.step[i] = 0; });
        }
        // Columns left of 0 are stepped over.
        Walked::each([&](int i) { sp.a[i] = advance(l.a[i], sp.step[i], j_from - l.x); });
        const int32_t offset = rs.scanline_offset[size_t(y)] + j_from;
        sp.color = f.fb.color + offset;
        sp.depth = f.fb.depth + offset;
        sp.count = j_to - j_from;
        if (f.phong)
            f.phong_span(sp, f.pm, f.shade, f.phong_modes);
        else
            (f.gouraud && colours_in_range(l, r) ? f.span_in_range : f.span)(sp, f.pm);
    }
}

}  // namespace

int gl_rasterizer_setup(raster_state_t& r, const framebuffer_t& fb) {
    r.xres = r.yres = 0;
    r.scanline_offset = std::vector<int32_t>();
    r.left = std::vector<edge_t>();
    r.right = std::vector<edge_t>();
    if (!fb.color || !fb.depth || fb.width <= 0 || fb.height <= 0) return 0;
    try {
        r.scanline_offset.resize(size_t(fb.height));
        r.left.resize(size_t(fb.height));
        r.right.resize(size_t(fb.height));
        r.walks.resize(kVertexBufferSize);  // the longest polygon glEnd hands over
    } catch (const std::bad_alloc&) {
        r.scanline_offset = std::vector<int32_t>();
        r.left = std::vector<edge_t>();
        r.right = std::vector<edge_t>();
        return -1;
    }
    r.xres = fb.width;
    r.yres = fb.height;
    for (int32_t y = 0; y < r.yres; ++y) r.scanline_offset[size_t(y)] = y * r.xres;
    return 0;
}

void gl_draw_polygon(GlContext& c, const vertex_t* v, int n) {
    if (!can_draw(c) || n < 1) return;
    raster_state_t& raster = c.raster;
    const gl_state_t& state = c.state;
    // The shortcuts skip work whose result is never seen; the tests switch them off (and the
    // plain build leaves them out) to compare both paths.
    const GlFastPaths fast = gl_fast_paths_in_effect(c);
    const bool shortcuts = fast.shortcuts;

    const bool phong = gl_enabled(state, GL_PHONG) && gl_enabled(state, GL_LIGHTING);
    // A smooth polygon with one colour at every corner draws as a flat one (see
    // same_colour_everywhere); per-pixel lighting ignores the colour either way.
    const bool gouraud = gl_enabled(state, GL_SMOOTH) && !(shortcuts && !phong && same_colour_everywhere(v, n));
    texture_t* tex = nullptr;
    if (gl_enabled(state, GL_TEXTURE_2D) && state.bound_texture != 0 && state.bound_texture < unsigned(kTextureNames)) {
        texture_t* t = c.state.textures[state.bound_texture].get();
        if (t && !t->pixels.empty()) tex = t;  // an empty block is no image
    }
    // The attributes interpolated for this polygon: s, t, z always, the colour when smooth,
    // normal and eye position (and no colour) with per-pixel lighting.
    const uint32_t walked = phong ? kWalkLit : gouraud ? kWalkSmooth : kWalkFlat;

    const row_range_t rows = walk_polygon(raster, v, n, walked, shortcuts);
    if (rows.from >= rows.to) return;

    const bool depth_test = gl_enabled(state, GL_DEPTH_TEST), depth_write = gl_enabled(state, kDepthWriteBit);
    const bool tex_normals = tex && gl_enabled(state, GL_TEXTURE_NORMALS);
    const bool tex_modulate = tex && !tex_normals;
    const bool blend = gl_enabled(state, GL_BLEND) && !(state.blend_src == GL_ONE && state.blend_dst == GL_ZERO);

    poly_modes_t pm;
    pm.sampler = tex ? make_sampler(*tex) : sampler_t{};
    // The lit lanes look a normal map's unit normals up; the record keeps them (hence the
    // texture is taken from the context as a record that may change).
    if (tex_normals && phong && fast.wide_lighting) pm.sampler.unit_normals = texel_unit_normals(*tex);
    pm.blender = blend ? blender_t{make_factor(state.blend_src), make_factor(state.blend_dst)} : blender_t{};
    pm.flat8[0] = channel8(v[0].r), pm.flat8[1] = channel8(v[0].g);  // read only when flat
    pm.flat8[2] = channel8(v[0].b), pm.flat8[3] = channel8(v[0].a);
    shade_setup_t shade;  // filled only for per-pixel lighting
    if (phong) gl_shade_prepare(c, &shade);
    const int modes = (depth_test ? kSpanDepthTest : 0) | (depth_write ? kSpanDepthWrite : 0) |
                      (gouraud ? kSpanSmooth : 0) | (tex_modulate ? kSpanTexture : 0) | (blend ? kSpanBlend : 0);

    const lane_paths_t* const lanes = lane_paths(LaneSet(fast.lanes));  // null when no wide path runs
    const span_table_t* const wide_spans = fast.wide_spans ? &lanes->spans : nullptr;
    const row_fill_t f = {raster,
                          state.framebuffer,
                          pm,
                          shade,
                          span_for(wide_spans, modes),
                          span_for(wide_spans, modes | kSpanInRange),
                          fast.wide_lighting ? lanes->phong_span : one_pixel_phong_span,
                          {depth_test, depth_write, tex_normals, tex_modulate, blend},
                          phong,
                          gouraud,
                          shortcuts};
    if (walked == kWalkLit)
        fill_rows<walk_lit>(rows, f);
    else if (walked == kWalkSmooth)
        fill_rows<walk_smooth>(rows, f);
    else
        fill_rows<walk_flat>(rows, f);
}

void gl_draw_point(GlContext& c, const vertex_t* v) {
    if (!can_draw(c)) return;
    const raster_state_t& raster = c.raster;
    const gl_state_t& state = c.state;
    const auto channel = [](fixed value) { return std::clamp(lit_channel8(value), 0, 255); };
    const uint32_t pixel = pack(channel(v->r), channel(v->g), channel(v->b), channel(v->a));
    const int32_t size = std::max(fixed_add(state.point_size, fixed_half) >> 16, 1);
    const int32_t x0 = fixed_to_int(v->x) - size / 2, y0 = fixed_to_int(v->y) - size / 2;
    // Only the part of the square inside the buffer is visited; 64-bit ends avoid overflow.
    const int32_t i_from = std::max(0, -y0), j_from = std::max(0, -x0);
    const int32_t i_to = int32_t(std::min<int64_t>(size, int64_t(raster.yres) - y0));
    const int32_t j_to = int32_t(std::min<int64_t>(size, int64_t(raster.xres) - x0));
    const bool depth_test = gl_enabled(state, GL_DEPTH_TEST), depth_write = gl_enabled(state, kDepthWriteBit);
    const framebuffer_t& fb = state.framebuffer;
    for (int32_t i = i_from; i < i_to; ++i) {
        for (int32_t j = j_from; j < j_to; ++j) {
            const int32_t offset = raster.scanline_offset[size_t(y0 + i)] + x0 + j;
            if (depth_test && !(uint32_t(v->z) < uint32_t(fb.depth[offset]))) continue;
            fb.color[offset] = pixel;
            if (depth_write) fb.depth[offset] = v->z;
        }
    }
}

void gl_draw_line(GlContext&, const vertex_t*) {}
void gl_draw_rect(GlContext&) {}
