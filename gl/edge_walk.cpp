// edge_walk.cpp — walking a polygon's edges into the rasterizer's two edge tables.
#include "gl/edge_walk.h"

#include <algorithm>

namespace {

// Nearest column of a fixed x: (x + 0.5) >> 16, wrapping.
int32_t column_of(fixed x) { return fixed_add(x, fixed_half) >> 16; }

// Nearest row of a fixed y: (y + 0.5) >> 16 without wrapping, so rows never decrease as y
// grows. Every row between a polygon's top and bottom vertex rows is then crossed by one of
// its edges going down and one going up, so a polygon reads only edge-table rows it wrote
// itself, never rows left by the polygons before it.
int32_t row_of_y(fixed y) { return int32_t((int64_t(y) + fixed_half) >> 16); }

void load_attrs(const vertex_t& v, fixed* a) {
    a[kS] = v.s, a[kT] = v.t, a[kZ] = v.z;
    a[kR] = v.r, a[kG] = v.g, a[kB] = v.b, a[kA] = v.a;
    a[kNx] = v.nx, a[kNy] = v.ny, a[kNz] = v.nz;
    a[kEx] = v.ex, a[kEy] = v.ey, a[kEz] = v.ez;
}

// Walks the x of one edge into its table and widens [top, bottom] by its start row. Returns
// whether the edge has attribute rows to write, described in w.
bool walk_edge_x(raster_state_t& r, const vertex_t& start, const vertex_t& end, int32_t& top, int32_t& bottom,
                 edge_walk_t& w) {
    const int32_t start_row = row_of_y(start.y);
    top = std::min(top, start_row);
    bottom = std::max(bottom, start_row);

    const bool upward = start.y > end.y;  // runs up the screen: a left edge, walked downwards
    const vertex_t& v0 = upward ? end : start;
    const vertex_t& v1 = upward ? start : end;
    edge_t* table = upward ? r.left.data() : r.right.data();

    const int32_t first = row_of_y(v0.y), last = row_of_y(v1.y);
    if (last - first <= 0) return false;  // level after rounding: writes nothing
    const fixed height = fixed_sub(v1.y, v0.y);  // the exact height, not the row count
    if (height == 0) return false;

    // x over rows first .. last − 1, rounded; rows above the buffer are stepped over.
    w.by_height = fixed_divider(height);
    const fixed x_slope = w.by_height(fixed_sub(v1.x, v0.x));
    const int32_t x_from = std::max(first, 0), x_to = std::min(last - 1, int32_t(r.yres - 1));
    fixed x = advance(v0.x, x_slope, x_from - first);
    for (int32_t row = x_from; row <= x_to; ++row, x = fixed_add(x, x_slope)) table[row].x = column_of(x);

    // The other attributes go over rows first .. last, one row more than x.
    w.v0 = &v0, w.v1 = &v1, w.table = table, w.first = first;
    w.a_from = std::max(first, 0), w.a_to = std::min(last, int32_t(r.yres - 1));
    return w.a_from <= w.a_to;
}

// The attributes of an edge walked by walk_edge_x, unrounded. Walked is the set of
// interpolated attributes (fixed per polygon), so the row loop unrolls.
template <class Walked>
void walk_edge_attrs(const edge_walk_t& w) {
    fixed a0[kAttrCount], a1[kAttrCount];
    load_attrs(*w.v0, a0);
    load_attrs(*w.v1, a1);
    fixed value[kAttrCount], slope[kAttrCount];
    Walked::each([&](int i) {
        slope[i] = w.by_height(fixed_sub(a1[i], a0[i]));
        value[i] = advance(a0[i], slope[i], w.a_from - w.first);
    });
    for (int32_t r = w.a_from; r <= w.a_to; ++r) {
        fixed* row = w.table[r].a;
        Walked::each([&](int i) {
            row[i] = value[i];
            value[i] = fixed_add(value[i], slope[i]);
        });
    }
}

// Walks every edge whole, each its x and then its other attributes.
template <class Walked>
void walk_every_edge(raster_state_t& r, const vertex_t* v, int n, int32_t& top, int32_t& bottom) {
    for (int i = 0; i < n; ++i) {
        edge_walk_t w;
        if (walk_edge_x(r, v[i], v[i + 1 < n ? i + 1 : 0], top, bottom, w)) walk_edge_attrs<Walked>(w);
    }
}

// True when some row in [row_from, row_to) has a span with a pixel inside the buffer: the
// same test the row loop makes before it draws anything.
bool any_span_visible(const raster_state_t& r, int32_t row_from, int32_t row_to) {
    for (int32_t y = row_from; y < row_to; ++y) {
        const int32_t left = r.left[size_t(y)].x, right = r.right[size_t(y)].x;
        if (std::max(left, 0) < std::min(r.xres, right)) return true;
    }
    return false;
}

// Walks every edge's x first and the attributes only if a span shows: a polygon facing away
// (or wholly off the buffer) draws nothing in the row loop, so its attribute rows are never
// read (each polygon reads only rows it wrote itself, see row_of_y) and need not be written.
// The x and attribute tables are separate fields, written edge by edge in the same order as
// walk_every_edge writes them, so the tables end the same. Returns whether anything can show.
template <class Walked>
bool walk_edges_if_visible(raster_state_t& r, const vertex_t* v, int n, int32_t& top, int32_t& bottom) {
    int walks = 0;
    for (int i = 0; i < n; ++i)
        if (walk_edge_x(r, v[i], v[i + 1 < n ? i + 1 : 0], top, bottom, r.walks[size_t(walks)])) ++walks;
    if (!any_span_visible(r, std::max(top, 0), std::min(bottom, int32_t(r.yres)))) return false;
    for (int i = 0; i < walks; ++i) walk_edge_attrs<Walked>(r.walks[size_t(i)]);
    return true;
}

}  // namespace

row_range_t walk_polygon(raster_state_t& r, const vertex_t* v, int n, uint32_t walked, bool skip_hidden) {
    int32_t top = r.yres, bottom = 0;
    bool visible = true;
    if (skip_hidden && size_t(n) <= r.walks.size()) {
        if (walked == kWalkLit)
            visible = walk_edges_if_visible<walk_lit>(r, v, n, top, bottom);
        else if (walked == kWalkSmooth)
            visible = walk_edges_if_visible<walk_smooth>(r, v, n, top, bottom);
        else
            visible = walk_edges_if_visible<walk_flat>(r, v, n, top, bottom);
    } else if (walked == kWalkLit) {
        walk_every_edge<walk_lit>(r, v, n, top, bottom);
    } else if (walked == kWalkSmooth) {
        walk_every_edge<walk_smooth>(r, v, n, top, bottom);
    } else {
        walk_every_edge<walk_flat>(r, v, n, top, bottom);
    }
    if (!visible) return {0, 0};
    return {std::max(top, 0), std::min(bottom, int32_t(r.yres))};
}
