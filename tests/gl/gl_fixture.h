// gl_fixture.h — a fresh renderer context per test with a small buffer, and helpers to read it
// back and to hand window-space polygons straight to the rasterizer.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "gl/gl.h"
#include "gl/gl_context.h"
#include "gl/gl_rasterizer.h"

// No fast path at all: the reference the fast paths are compared with.
constexpr GlFastPaths kPlainPaths{false, false, false};

// The lane sets this process runs, widest first: AVX2 and the four-lane set on an x86-64 with
// AVX2, the four-lane set alone on any other x86-64, in WebAssembly and on arm64, none in the
// plain build. The fast-against-plain tests run once with each.
inline std::vector<LaneSet> lane_sets_here() {
    std::vector<LaneSet> sets;
    for (const LaneSet set : {LaneSet::eight, LaneSet::four})
        if (lane_set_runs(set)) sets.push_back(set);
    return sets;
}

// Every fast path, the wide ones on the given lane set.
inline GlFastPaths fast_paths_on(LaneSet set) {
    GlFastPaths fast;
    fast.lanes = int(set);
    return fast;
}

// The current context's state, to check what the calls stored; tests never write it.
inline const gl_state_t& state() { return fglCurrentContext()->state; }

// A fresh context, current from construction; when it goes, the built-in one is current again.
class FreshContext {
public:
    FreshContext() : context_(fglNewContext()) { fglMakeCurrent(context_.get()); }
    GlContext* get() const { return context_.get(); }

private:
    GlContextPtr context_;
};

class GlTest : public ::testing::Test {
public:
    static constexpr int kWidth = 32, kHeight = 24;

    void SetUp() override {
        ASSERT_NE(context_.get(), nullptr);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    static uint32_t pixel(int x, int y) { return fglGetFrameBuffer()[y * kWidth + x]; }
    static fixed depth(int x, int y) { return state().framebuffer.depth[y * kWidth + x]; }
    // The depth buffer, for tests that lay out stored depths by hand.
    static fixed* depth_buffer() { return fglCurrentContext()->state.framebuffer.depth; }

    // Every pixel that differs from the clear colour 0, as (x, y) pairs in row order.
    static std::vector<std::pair<int, int>> drawn() {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (pixel(x, y) != 0) out.emplace_back(x, y);
        return out;
    }

    // A window-space vertex: position in pixels (fixed), depth and colour.
    static vertex_t wv(fixed x, fixed y, fixed z = fixed_half, fixed r = fixed_one, fixed g = fixed_one,
                       fixed b = fixed_one, fixed a = fixed_one) {
        vertex_t v{};
        v.x = x, v.y = y, v.z = z;
        v.r = r, v.g = g, v.b = b, v.a = a;
        return v;
    }

    // Window-space polygons and points, drawn with the current context's modes.
    static void draw(const vertex_t* v, int n) { gl_draw_polygon(*fglCurrentContext(), v, n); }
    static void draw(std::initializer_list<vertex_t> vertices) {
        const std::vector<vertex_t> v(vertices);
        draw(v.data(), int(v.size()));
    }
    static void draw_point(const vertex_t& v) { gl_draw_point(*fglCurrentContext(), &v); }

private:
    FreshContext context_;  // made before SetUp, gone after the test: nothing carries over
};
