// gl_context.h — the renderer's context record: everything it keeps between calls.
//
// Every gl call acts on the current context. A call fetches it once (gl_ctx) and hands it, or
// the part it needs, down to what it calls; per-polygon and per-pixel work never fetches it
// again. Private to gl/; the renderer's own tests read it to check what the calls stored.
#pragma once

#include <cstdint>

#include "gl/edge_walk.h"
#include "gl/gl.h"
#include "gl/gl_state.h"
#include "gl/lanes.h"
#include "gl/shade.h"

// glVertex3x's cache of the vertex records it made lately (see immed.cpp).
struct vertex_cache_t {
    static constexpr int kInputs = 12;  // position, colour, normal, s and t
    static constexpr uint32_t kEntries = 256;
    struct entry_t {
        uint32_t epoch;
        bool filled;
        fixed inputs[kInputs];
        vertex_t out;
    };
    entry_t entries[kEntries];
};

// Per-vertex lighting's set-up, read once per vertex epoch (see immed.cpp).
struct vertex_shade_t {
    bool filled;
    uint32_t epoch;
    shade_setup_t setup;
};

struct GlContext {
    gl_state_t state;             // what the calls set and read
    raster_state_t raster;        // the rasterizer's view of the buffers, and its edge tables
    vertex_cache_t vertex_cache;  // recent vertex records
    vertex_shade_t vertex_shade;  // per-vertex lighting's set-up
    power_cache_t powers;         // specular powers of the last few shininess values
    GlFastPaths fast;             // the fast paths asked for (see gl_fast_paths_in_effect)
};

// The current context; never null (gl.cpp).
extern GlContext* gl_current_context;
inline GlContext& gl_ctx() { return *gl_current_context; }

// The plain build has no fast paths at all.
#ifdef ZOLM_PLAIN_PATHS
constexpr bool kFastPathsBuilt = false;
#else
constexpr bool kFastPathsBuilt = true;
#endif

// Whether c's shortcuts run (the vertex path asks this per vertex, so it is the cheap one).
inline bool gl_shortcuts_on(const GlContext& c) { return kFastPathsBuilt && c.fast.shortcuts; }

// The fast paths of c that run: those asked for that this build has and this processor runs.
inline GlFastPaths gl_fast_paths_in_effect(const GlContext& c) {
    const LaneSet set = widest_lanes(c.fast.lanes);  // none in the plain build
    const bool spans = set != LaneSet::none && c.fast.wide_spans;
    const bool lighting = set != LaneSet::none && c.fast.wide_lighting;
    return {gl_shortcuts_on(c), spans, lighting, spans || lighting ? int(set) : 0};
}

// Marks the vertices cached so far as stale (immed.cpp).
void gl_vertex_state_changed(GlContext& c);
