// gl_fixture.h — a fresh renderer context with a small buffer, and helpers to read it back
// and to hand window-space polygons straight to the rasterizer.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "gl/gl.h"
#include "gl/gl_rasterizer.h"
#include "gl/gl_state.h"

class GlTest : public ::testing::Test {
public:
    static constexpr int kWidth = 32, kHeight = 24;

    void SetUp() override {
        // Re-creation keeps these; start every test from their program-start values.
        state.point_size = 0;
        for (unsigned& mode : state.texgen_mode) mode = 0;
        for (vec4x_t& light : state.light_pos) light = {};
        fglCreateContext();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override { fglDestroyContext(); }

    static uint32_t pixel(int x, int y) { return fglGetFrameBuffer()[y * kWidth + x]; }
    static fixed depth(int x, int y) { return state.framebuffer.depth[y * kWidth + x]; }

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

    static void draw(std::initializer_list<vertex_t> vertices) {
        std::vector<vertex_t> v(vertices);
        gl_draw_polygon(v.data(), int(v.size()));
    }
};
