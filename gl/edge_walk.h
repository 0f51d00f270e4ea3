// edge_walk.h — the rasterizer's edge tables, and the walk of a polygon's edges into them.
//
// Edges running up the screen feed the left table, the others the right one, one entry per
// buffer row: the rounded column where the edge crosses the row and the edge's attributes
// there, interpolated affinely in wrapping 32-bit steps. A row's span then runs from the left
// entry's column to the right one's. A polygon reads only table rows it wrote itself (see
// row_of_y in edge_walk.cpp), never rows left by the polygons before it.
#pragma once

#include <cstdint>
#include <vector>

#include "gl/gl_state.h"

// Interpolated attributes, in the order the edge tables store them. s, t and z are always
// walked; the colour only when smooth; normal and eye position only with per-pixel lighting
// (which reads no colour).
enum attr : int { kS, kT, kZ, kR, kG, kB, kA, kNx, kNy, kNz, kEx, kEy, kEz, kAttrCount };

// The sets of attributes a polygon walks, as lists the attribute loops run through (fn on
// each attribute in turn, with the attribute a constant once inlined, so the loops unroll).
template <int... kAttrs>
struct attr_set {
    static constexpr uint32_t bits = ((1u << kAttrs) | ...);
    template <class Fn>
    static void each(Fn&& fn) {
        (fn(kAttrs), ...);
    }
};
using walk_flat = attr_set<kS, kT, kZ>;
using walk_smooth = attr_set<kS, kT, kZ, kR, kG, kB, kA>;
using walk_lit = attr_set<kS, kT, kZ, kNx, kNy, kNz, kEx, kEy, kEz>;
constexpr uint32_t kWalkFlat = walk_flat::bits, kWalkSmooth = walk_smooth::bits, kWalkLit = walk_lit::bits;

struct edge_t {
    int32_t x;  // rounded pixel column
    fixed a[kAttrCount];
};

// One edge after its x walk: what the attribute walk of the same edge needs.
struct edge_walk_t {
    const vertex_t* v0;  // the upper end
    const vertex_t* v1;
    edge_t* table;
    int32_t first;            // row of v0
    int32_t a_from, a_to;     // rows whose attributes are written
    fixed_divider by_height;  // every slope of the edge shares the divisor
};

// What the rasterizer keeps between polygons: its tables, sized by gl_rasterizer_setup to the
// context's buffers (xres × yres, both 0 while it cannot draw).
struct raster_state_t {
    int32_t xres = 0, yres = 0;
    std::vector<int32_t> scanline_offset;  // y · xres, per row
    std::vector<edge_t> left, right;       // the edge tables, per row
    std::vector<edge_walk_t> walks;        // the polygon being drawn; kept to avoid reallocating
};

// The value after `steps` additions of `step`, wrapping as the additions would.
inline fixed advance(fixed value, fixed step, int32_t steps) {
    return fixed(uint32_t(value) + uint32_t(step) * uint32_t(steps));
}

// The buffer rows [from, to) whose spans the row loop fills; none when from >= to.
struct row_range_t {
    int32_t from, to;
};

// Walks the n edges of polygon v into the tables with the attributes in walked (kWalkFlat,
// kWalkSmooth or kWalkLit); returns the rows between its top and bottom vertex rows
// that lie in the buffer. With skip_hidden, a polygon that has no span inside the buffer
// (facing away, or wholly off it) gets only its columns walked and no rows are returned.
row_range_t walk_polygon(raster_state_t& r, const vertex_t* v, int n, uint32_t walked, bool skip_hidden);
