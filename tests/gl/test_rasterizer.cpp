// test_rasterizer.cpp — edge walking and row rules, depth, colour conversion, blending,
// texturing, texture-supplied normals and points, on window-space polygons.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gl/shade.h"
#include "tests/gl/gl_fixture.h"

namespace {

using Raster = GlTest;
constexpr fixed px(double v) { return fixed(v * 65536.0); }

// A fixed channel value that converts to exactly v (0..255) through the c·255.0 rule.
constexpr fixed channel(int v) { return fixed(((v * 256 + 254) / 255) << 8); }

// The filled columns [from, to) of every row, empty rows included.
std::vector<std::pair<int, int>> spans(int rows) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < rows; ++y) {
        int from = -1, to = -1;
        for (int x = 0; x < GlTest::kWidth; ++x) {
            if (GlTest::pixel(x, y) == 0) continue;
            if (from < 0) from = x;
            to = x + 1;
        }
        out.emplace_back(std::max(from, 0), std::max(to, 0));
    }
    return out;
}

TEST_F(Raster, ClockwiseTriangleRows) {
    // Row 10's span is empty (both edges start at x = 10); the bottom row 20 is never filled.
    draw({wv(px(10), px(10)), wv(px(20), px(20)), wv(px(5), px(20))});
    const std::vector<std::pair<int, int>> expected = {
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
        {0, 0}, {10, 11}, {9, 12}, {9, 13}, {8, 14}, {8, 15}, {7, 16}, {7, 17}, {6, 18}, {6, 19},
        {0, 0}, {0, 0}};
    EXPECT_EQ(spans(22), expected);
}

TEST_F(Raster, CounterClockwiseAndFlatPolygonsDrawNothing) {
    draw({wv(px(10), px(10)), wv(px(5), px(20)), wv(px(20), px(20))});
    draw({wv(px(1), px(9.5)), wv(px(30), px(10.2)), wv(px(12), px(10.49))});
    draw(nullptr, 0);
    vertex_t two[2] = {wv(px(1), px(1)), wv(px(20), px(20))};
    draw(two, 2);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(Raster, QuadSpanAndClipping) {
    // Columns 5..14 of rows 3..6: the right column and the bottom row stay empty.
    draw({wv(px(5), px(3)), wv(px(15), px(3)), wv(px(15), px(7)), wv(px(5), px(7))});
    const auto s = spans(9);
    EXPECT_EQ(s[2], std::make_pair(0, 0));
    for (int y = 3; y < 7; ++y) EXPECT_EQ(s[size_t(y)], std::make_pair(5, 15)) << y;
    EXPECT_EQ(s[7], std::make_pair(0, 0));

    // Far outside the buffer on every side: clipped to exactly the whole buffer.
    draw({wv(px(-30000), px(-30000)), wv(px(30000), px(-30000)), wv(px(30000), px(30000)),
          wv(px(-30000), px(30000))});
    EXPECT_EQ(drawn().size(), size_t(kWidth * kHeight));
}

TEST_F(Raster, DepthRules) {
    const auto quad = [](fixed z) {
        draw({wv(0, 0, z), wv(px(32), 0, z), wv(px(32), px(24), z), wv(0, px(24), z)});
    };
    quad(fixed_one);  // equal to the cleared depth: fails the test
    EXPECT_TRUE(drawn().empty());
    glDisable(GL_DEPTH_TEST);
    quad(0);  // depth 0 or nearer is never drawn
    quad(-fixed_half);
    EXPECT_TRUE(drawn().empty());
    quad(fixed_one);
    EXPECT_EQ(pixel(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(depth(3, 3), fixed_one);

    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glDepthMask(0);
    quad(fixed_half);
    EXPECT_EQ(pixel(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(depth(3, 3), fixed_one);  // no depth write
    glDepthMask(1);
    // The comparison is unsigned: a negative stored depth lets everything pass.
    depth_buffer()[3 * kWidth + 3] = -5;
    glClearColor(0, 0, 0, 0);
    draw({wv(0, 0, 0x7FFF0000, 0, 0, 0, 0), wv(px(32), 0, 0x7FFF0000, 0, 0, 0, 0),
          wv(px(32), px(24), 0x7FFF0000, 0, 0, 0, 0), wv(0, px(24), 0x7FFF0000, 0, 0, 0, 0)});
    EXPECT_EQ(pixel(3, 3), 0u);
    EXPECT_EQ(pixel(4, 3), 0xFFFFFFFFu);
}

TEST_F(Raster, ColourConversionAndShading) {
    // Channels: 1.5 → 255, −0.2 → 0, 0.5 → 127, alpha 1.0 → 255.
    draw({wv(0, 0, fixed_half, px(1.5), px(-0.2), fixed_half, fixed_one), wv(px(8), 0), wv(px(8), px(4)),
          wv(0, px(4))});
    EXPECT_EQ(pixel(0, 0), 0xFFFF007Fu);

    // Smooth: red 0 at x = 0 to 1.0 at x = 16, step 4096 per pixel.
    glClear(GL_COLOR_BUFFER_BIT);
    const fixed z = fixed_half;
    draw({wv(0, 0, z, 0, 0, 0, fixed_one), wv(px(16), 0, z, fixed_one, 0, 0, fixed_one),
          wv(px(16), px(2), z, fixed_one, 0, 0, fixed_one), wv(0, px(2), z, 0, 0, 0, fixed_one)});
    EXPECT_EQ(pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(pixel(1, 0), 0xFF0F0000u);   // 16·255 >> 8 = 15
    EXPECT_EQ(pixel(8, 1), 0xFF7F0000u);
    EXPECT_EQ(pixel(15, 1), 0xFFEF0000u);  // 15·4096 → 239

    // Flat: the first vertex's colour fills the polygon.
    glShadeModel(GL_FLAT);
    glClear(GL_COLOR_BUFFER_BIT);
    draw({wv(0, 0, z, 0, fixed_one, 0, fixed_one), wv(px(16), 0, z, fixed_one, 0, 0, fixed_one),
          wv(px(16), px(2), z, fixed_one, 0, 0, fixed_one), wv(0, px(2), z, 0, 0, 0, fixed_one)});
    EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(pixel(15, 1), 0xFF00FF00u);
}

// Smooth red across one span of a two-row quad: the value at each checked column, for
// spans whose ends lie inside 0..1.0 (the clamp-free path) and around them.
TEST_F(Raster, SmoothSpans) {
    const struct {
        double x0, x1;  // left and right columns
        fixed r0, r1;   // red at each
        int column;
        uint32_t expected;
    } cases[] = {
        {0, 16, 0, fixed_one, 0, 0xFF000000u},
        {0, 16, 0, fixed_one, 15, 0xFFEF0000u},
        {0, 16, fixed_one, 0, 15, 0xFF0F0000u},
        {-16, 16, px(-1), px(2), 15, 0xFFFF0000u},  // ends outside: clamped
        {-32000, 1000, 0, fixed_one, 0, 0xFF000000u},  // 33000 wide: w << 16 wraps
        {-32000, 1000, 0, fixed_one, 31, 0xFF000000u},
        {-31700, 1000, 0, fixed_one, 31, 0xFFF60000u},  // 32700 wide: step 2, 63462 → 246
    };
    const fixed z = fixed_half;
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        draw({wv(px(c.x0), 0, z, c.r0, 0, 0, fixed_one), wv(px(c.x1), 0, z, c.r1, 0, 0, fixed_one),
              wv(px(c.x1), px(2), z, c.r1, 0, 0, fixed_one), wv(px(c.x0), px(2), z, c.r0, 0, 0, fixed_one)});
        EXPECT_EQ(pixel(c.column, 0), c.expected) << c.x0 << ".." << c.x1 << " column " << c.column;
    }
}

TEST_F(Raster, Blending) {
    const struct {
        unsigned src, dst;
        int s[4];  // source r, g, b, a
        uint32_t dest, expected;
    } cases[] = {
        {GL_ONE, GL_ONE, {100, 200, 0, 77}, 0x11326400u, 0x4D95FF00u},  // 149 and 298 → 255
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, {200, 100, 0, 128}, 0x0700C864u, 0x80649531u},
        {GL_ZERO, GL_SRC_COLOR, {255, 128, 0, 9}, 0xFFC8C8C8u, 0x09C76400u},
        {GL_DST_COLOR, GL_ZERO, {200, 100, 50, 255}, 0x00806432u, 0xFF642709u},
        {GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, {255, 0, 100, 255}, 0x00FF0080u, 0xFF00007Fu},
        {GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, {200, 200, 200, 3}, 0x40000000u, 0x03323232u},
        {GL_ONE, GL_ZERO, {10, 20, 30, 40}, 0xFFFFFFFFu, 0x280A141Eu},  // the default: no blending
    };
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    for (const auto& c : cases) {
        glBlendFunc(c.src, c.dst);
        for (int i = 0; i < 4; ++i) fglGetFrameBuffer()[i] = c.dest;
        const vertex_t v = wv(0, 0, fixed_half, channel(c.s[0]), channel(c.s[1]), channel(c.s[2]), channel(c.s[3]));
        vertex_t quad[4] = {v, v, v, v};
        quad[1].x = quad[2].x = px(2);
        quad[2].y = quad[3].y = px(1);
        draw(quad, 4);
        EXPECT_EQ(pixel(1, 0), c.expected) << c.src << " " << c.dst;
        EXPECT_EQ(pixel(2, 0), c.dest);
    }
}

class Textured : public GlTest {
protected:
    unsigned name = 0;
    void SetUp() override {
        GlTest::SetUp();
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glEnable(GL_TEXTURE_2D);
    }
    static void upload(int w, int h, const std::vector<uint32_t>& texels) {
        glTexImage2D(GL_TEXTURE_2D, 0, 4, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    // A one-pixel quad at (1, 1) with constant texture coordinates.
    static uint32_t sample(fixed s, fixed t) {
        vertex_t v = wv(px(1), px(1));
        v.s = s;
        v.t = t;
        vertex_t quad[4] = {v, v, v, v};
        quad[1].x = quad[2].x = px(2);
        quad[2].y = quad[3].y = px(2);
        glClear(GL_COLOR_BUFFER_BIT);
        draw(quad, 4);
        return pixel(1, 1);
    }
};

TEST_F(Textured, AddressWrapsByMask) {
    std::vector<uint32_t> row(256);
    for (uint32_t i = 0; i < 256; ++i) row[i] = 0xFF000000u | i << 8 | (255 - i);
    upload(256, 1, row);
    const struct {
        fixed s;
        uint32_t expected;  // white × texel: each channel c·255 >> 8
    } cases[] = {
        {0, 0xFE0000FEu},            // column 0
        {fixed_one, 0xFE0000FEu},    // 1.0 wraps to column 0
        {-256, 0xFE00FE00u},         // −1/256 is column 255
        {fixed_half, 0xFE007F7Eu},   // column 128
        {0x80FF, 0xFE007F7Eu},       // truncated: still column 128
        {7 * fixed_one + 0x100, 0xFE0000FDu},  // column 1 after seven turns
    };
    for (const auto& c : cases) EXPECT_EQ(sample(c.s, 12345), c.expected) << c.s;
}

TEST_F(Textured, ModulationIncludesAlpha) {
    upload(1, 1, {0x80402010u});
    vertex_t v = wv(px(1), px(1), fixed_half, channel(255), channel(128), channel(64), channel(255));
    vertex_t quad[4] = {v, v, v, v};
    quad[1].x = quad[2].x = px(2);
    quad[2].y = quad[3].y = px(2);
    draw(quad, 4);
    // (255·0x40) >> 8, (128·0x20) >> 8, (64·0x10) >> 8, alpha (255·0x80) >> 8.
    EXPECT_EQ(pixel(1, 1), 0x7F3F1004u);
}

TEST_F(Textured, OddSizesNeverLeaveTheBlock) {
    // Non-power-of-two sizes sample wrongly by design, but always inside the pixel block.
    const int sizes[][2] = {{100, 1}, {1, 100}, {3, 5}, {100, 37}, {1, 1}};
    const fixed coords[] = {0, fixed_one, -fixed_one, INT32_MAX, INT32_MIN, 0x7FFF, -12345678};
    for (const auto& size : sizes) {
        upload(size[0], size[1], std::vector<uint32_t>(size_t(size[0] * size[1]), 0xFFFFFFFFu));
        for (fixed s : coords)
            for (fixed t : coords) EXPECT_EQ(sample(s, t), 0xFEFEFEFEu) << size[0] << "x" << size[1];
    }
}

TEST_F(Textured, EmptyOrDeletedTextureDrawsUntextured) {
    upload(0, 0, {});
    EXPECT_EQ(sample(0, 0), 0xFFFFFFFFu);
    upload(1, 1, {0xFF000000u});
    EXPECT_EQ(sample(0, 0), 0xFE000000u);
    glDeleteTextures(1, &name);
    EXPECT_EQ(sample(0, 0), 0xFFFFFFFFu);
    unsigned again = 0;
    glGenTextures(1, &again);  // the same name, a new record without an image
    ASSERT_EQ(again, name);
    EXPECT_EQ(sample(0, 0), 0xFFFFFFFFu);
}

TEST_F(Textured, TextureSuppliesNormals) {
    // Texel 0 faces the default light (normal from green), texel 1 faces along y (from blue).
    upload(2, 1, {0xFF80FF80u, 0xFF8080FFu});
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_PHONG);
    glEnable(GL_TEXTURE_NORMALS);
    // (128, 255, 128) → (257, 257, 65536) → normalised z 65534 → d = 65280 → 0.5·d → 126.
    EXPECT_EQ(sample(0, 0), 0xFF7E7E7Eu);
    EXPECT_EQ(sample(fixed_half, 0), 0xFF000000u);
    // Rounded to the nearest texel: s = 0.3 reads texel 1 (modulation would truncate to 0).
    EXPECT_EQ(sample(19660, 0), 0xFF000000u);
    // A new image brings its own normals (the lanes keep each texel's unit normal).
    upload(2, 1, {0xFF8080FFu, 0xFF80FF80u});
    EXPECT_EQ(sample(0, 0), 0xFF000000u);
    EXPECT_EQ(sample(fixed_half, 0), 0xFF7E7E7Eu);
    // Without per-pixel lighting the texture neither lights nor modulates.
    glDisable(GL_PHONG);
    EXPECT_EQ(sample(0, 0), 0xFFFFFFFFu);
}

// The lanes look each texel's unit normal up, kept with the texture up to a million texels, and
// normalise per pixel beyond: the plain path's pixels either way, on every lane set.
TEST_F(Textured, NormalMapsSmallAndLargeLightAsThePlainPath) {
    std::mt19937 rng(7);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_PHONG);
    glEnable(GL_TEXTURE_NORMALS);
    glDisable(GL_DEPTH_TEST);
    const float light[4] = {1, 2, 3, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    vertex_t quad[4] = {wv(0, 0), wv(px(kWidth), 0), wv(px(kWidth), px(kHeight)), wv(0, px(kHeight))};
    for (int i = 0; i < 4; ++i) {
        quad[i].s = (i == 1 || i == 2) ? 3 * fixed_one : -fixed_half;  // wrapping both ways
        quad[i].t = i >= 2 ? 2 * fixed_one : 0;
        quad[i].ex = (i - 2) * fixed_one, quad[i].ey = i * fixed_half, quad[i].ez = -2 * fixed_one;
    }
    for (const int width : {64, 2048}) {  // 64 K texels, and 2 M
        std::vector<uint32_t> texels(size_t(width) * 1024);
        for (uint32_t& t : texels) t = uint32_t(rng());
        upload(width, 1024, texels);
        const auto frame = [&](GlFastPaths fast) {
            gl_set_fast_paths(fast);
            glClear(GL_COLOR_BUFFER_BIT);
            draw(quad, 4);
            return std::vector<uint32_t>(fglGetFrameBuffer(), fglGetFrameBuffer() + kWidth * kHeight);
        };
        const std::vector<uint32_t> plain = frame(kPlainPaths);
        for (const LaneSet set : lane_sets_here()) {
            EXPECT_EQ(frame(fast_paths_on(set)), plain) << lane_set_name(set) << ", " << width << " x 1024";
            EXPECT_EQ(state().textures[name]->unit_normals.empty(), width > 1024) << width;
        }
    }
}

TEST_F(Raster, PerPixelLightingUsesTheInterpolatedNormal) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_PHONG);
    vertex_t v = wv(px(1), px(1), fixed_half, 0, 0, 0, 0);
    v.nz = 2 * fixed_one;  // normalised per pixel
    vertex_t quad[4] = {v, v, v, v};
    quad[1].x = quad[2].x = px(3);
    quad[2].y = quad[3].y = px(2);
    quad[1].nz = quad[2].nz = -3 * fixed_one;  // facing away at the right
    draw(quad, 4);
    EXPECT_EQ(pixel(1, 1), 0xFF7F7F7Fu);  // the vertex colour plays no part
    EXPECT_EQ(pixel(2, 1), 0xFF000000u);  // nz = −0.5 after one step of −2.5
}

TEST_F(Raster, Points) {
    glPointSizex(3 * fixed_one);
    vertex_t p = wv(px(10.7), px(20.2), fixed_half, fixed_one, channel(128), px(-1), px(2));
    draw_point(p);
    std::vector<std::pair<int, int>> expected;
    for (int y = 19; y <= 21; ++y)
        for (int x = 9; x <= 11; ++x) expected.emplace_back(x, y);
    EXPECT_EQ(drawn(), expected);
    EXPECT_EQ(pixel(10, 20), 0xFFFF8000u);  // channels limited to 0..255
    EXPECT_EQ(depth(10, 20), fixed_half);

    // At the corner only the pixels inside are drawn; size 0 means 1.
    glClear(GL_COLOR_BUFFER_BIT);
    p.x = p.y = 0;
    draw_point(p);
    EXPECT_EQ(drawn(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    glClear(GL_COLOR_BUFFER_BIT);
    glPointSizex(0);
    p.x = px(31.9);
    p.y = px(23.9);
    draw_point(p);
    EXPECT_EQ(drawn(), (std::vector<std::pair<int, int>>{{31, 23}}));

    // Depth test without the z > 0 condition; a huge point is clipped, not walked.
    glClear(GL_COLOR_BUFFER_BIT);
    glPointSizex(0x7FFF0000);
    p.z = 0;
    draw_point(p);
    EXPECT_EQ(drawn().size(), size_t(kWidth * kHeight));
    p.z = -fixed_one;
    p.r = 0;
    draw_point(p);  // −1.0 compares as a huge unsigned depth: nothing passes
    EXPECT_EQ(pixel(0, 0), 0xFFFF8000u);
}

}  // namespace

namespace {

// Per-pixel lighting lights the pixels that pass the depth test in batches; each must still
// get its own lit colour, blended with its own destination, and its own depth.
TEST_F(Raster, PerPixelLightingPerPixelResults) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_PHONG);
    const float light[4] = {2, 1, 3, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    const float specular[4] = {0.5f, 0.7f, 0.9f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 12);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    // Row 0, columns 0..10: the normal's x runs from −4.0 by 1.0 per pixel, the eye x from 0.
    for (int x = 0; x < kWidth; ++x) {
        fglGetFrameBuffer()[x] = 0x10203040u;
        depth_buffer()[x] = (x % 3 == 1) ? 0 : fixed_one;  // every third pixel fails
    }
    vertex_t left = wv(0, 0, fixed_half), right = wv(px(11), 0, fixed_half);
    left.nx = -4 * fixed_one, right.nx = 7 * fixed_one;
    left.nz = right.nz = fixed_half;
    left.ex = 0, right.ex = 11 * fixed_one;
    left.ey = right.ey = fixed_one, left.ez = right.ez = -2 * fixed_one;
    vertex_t quad[4] = {left, right, right, left};
    quad[2].y = quad[3].y = px(1);
    draw(quad, 4);
    for (int x = 0; x < 11; ++x) {
        if (x % 3 == 1) {
            EXPECT_EQ(pixel(x, 0), 0x10203040u) << x;
            continue;
        }
        fixed r, g, b, a;
        gl_phong_shade((x - 4) * fixed_one, 0, fixed_half, x * fixed_one, fixed_one, -2 * fixed_one, &r, &g, &b, &a);
        const auto add = [](fixed c, int dest) {
            const int s = fixed_to_int(fixed_mul(c, fixed_255));
            return std::clamp((s * 255 + dest * 255) >> 8, 0, 255);
        };
        const uint32_t expected = uint32_t(fixed_to_int(fixed_mul(a, fixed_255)) & 0xFF) << 24 |
                                  uint32_t(add(r, 0x20)) << 16 | uint32_t(add(g, 0x30)) << 8 | uint32_t(add(b, 0x40));
        EXPECT_EQ(pixel(x, 0), expected) << x;
        EXPECT_EQ(depth(x, 0), fixed_half) << x;
    }
    EXPECT_EQ(pixel(11, 0), 0x10203040u);
}

}  // namespace

namespace {

// The rasterizer's fast paths (polygons that draw nothing skipped before their attributes are
// walked, one-coloured smooth polygons filled flat, spans and per-pixel lighting on every lane
// set this process runs) must leave every colour and depth word as the plain path does.
// Random polygons of both windings, partly or wholly off the buffer, some with a vertex in the
// last half row before 32768, one colour or several (some outside 0..1.0, so clamped), texture
// coordinates wrapping around both textures, normals of every length including zero, in every
// mode; drawn in sequence so that edge-table rows left by earlier polygons are around too.
TEST_F(Raster, ShortcutsMatchThePlainPath) {
    std::mt19937 rng(20261215);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto coord = [&](int side) {
        switch (pick(0, 9)) {
            case 0: return fixed(0x7FFF8000 + pick(0, 0x7FFF));  // the row rounds to 32768
            case 1: return fixed(pick(-40000, 40000) * 16384);  // far off the buffer
            default: return fixed(pick(-4 * 65536, (side + 4) * 65536));
        }
    };
    const auto channel_value = [&] { return pick(0, 5) == 0 ? fixed(pick(-65536, 2 * 65536)) : fixed(pick(0, 65536)); };
    const int texture_sizes[][2] = {{16, 8}, {3, 5}};  // a power of two, and not
    unsigned names[2] = {0, 0};
    glGenTextures(2, names);
    for (int i = 0; i < 2; ++i) {
        std::vector<uint32_t> texels(size_t(texture_sizes[i][0] * texture_sizes[i][1]));
        for (uint32_t& t : texels) t = uint32_t(rng());
        glBindTexture(GL_TEXTURE_2D, names[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, texture_sizes[i][0], texture_sizes[i][1], 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    glEnable(GL_LIGHT0);
    const float light[4] = {1, 2, 3, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    const float specular[4] = {0.5f, 0.7f, 0.9f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 12);

    // The shortcuts alone, then everything on each lane set.
    std::vector<std::pair<GlFastPaths, std::string>> fast_ones = {{{true, false, false}, "shortcuts"}};
    for (const LaneSet set : lane_sets_here()) fast_ones.emplace_back(fast_paths_on(set), lane_set_name(set));
    const size_t words = size_t(kWidth * kHeight);
    for (int round = 0; round < 300; ++round) {
        const int modes = pick(0, 63);
        const auto set = [](unsigned cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
        glShadeModel(modes & 1 ? GL_SMOOTH : GL_FLAT);
        set(GL_TEXTURE_2D, modes & 2);
        set(GL_DEPTH_TEST, modes & 4);
        set(GL_BLEND, modes & 8);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, names[pick(0, 1)]);
        set(GL_LIGHTING, modes & 16);
        set(GL_PHONG, (modes & 48) == 48);
        set(GL_TEXTURE_NORMALS, pick(0, 2) == 0);
        std::vector<std::vector<vertex_t>> polygons(size_t(pick(1, 6)));
        for (auto& polygon : polygons) {
            polygon.resize(size_t(pick(3, 8)));
            const bool one_colour = pick(0, 1) == 0;
            const fixed c[4] = {channel_value(), channel_value(), channel_value(), channel_value()};
            for (vertex_t& v : polygon) {
                v = wv(coord(kWidth), coord(kHeight), fixed(pick(-100, 70000)), c[0], c[1], c[2], c[3]);
                if (!one_colour) v.r = channel_value(), v.b = channel_value();
                v.s = pick(-70000, 70000), v.t = pick(-70000, 70000);
                v.nx = pick(-65536, 65536), v.ny = pick(-65536, 65536), v.nz = pick(0, 65536);
                if (pick(0, 5) == 0) v.nx = v.ny = v.nz = 0;
                v.ex = pick(-65536, 65536), v.ey = pick(-65536, 65536), v.ez = pick(-5 * 65536, 0);
            }
        }
        const auto draw_with = [&](GlFastPaths fast, std::vector<uint32_t>& colour, std::vector<fixed>& depth) {
            gl_set_fast_paths(fast);
            for (size_t i = 0; i < words; ++i)
                fglGetFrameBuffer()[i] = 0x10203040u, depth_buffer()[i] = fixed(i * 2731 % 65536);
            for (auto& polygon : polygons) draw(polygon.data(), int(polygon.size()));
            colour.assign(fglGetFrameBuffer(), fglGetFrameBuffer() + words);
            depth.assign(depth_buffer(), depth_buffer() + words);
        };
        std::vector<uint32_t> plain_colour, colour;
        std::vector<fixed> plain_depth, depth;
        draw_with(kPlainPaths, plain_colour, plain_depth);
        for (const auto& [fast, name] : fast_ones) {
            draw_with(fast, colour, depth);
            ASSERT_EQ(colour, plain_colour) << "round " << round << " modes " << modes << " " << name;
            ASSERT_EQ(depth, plain_depth) << "round " << round << " modes " << modes << " " << name;
        }
    }
}

// A vertex in the last half row before 32768 lies below the buffer: the polygon draws the
// same whatever the polygons before it left in the edge tables.
TEST_F(Raster, VertexNearTheLastRowReadsOnlyItsOwnEdges) {
    const vertex_t polygon[3] = {wv(px(5), 0x7FFFC000), wv(px(5), px(20)), wv(px(20), px(10))};
    std::vector<uint32_t> first;
    for (const fixed before_x : {px(-50), px(9)}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw({wv(before_x, 0), wv(px(60), 0), wv(px(60), px(30)), wv(before_x, px(30))});
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vertex_t v[3] = {polygon[0], polygon[1], polygon[2]};
        draw(v, 3);
        const std::vector<uint32_t> now(fglGetFrameBuffer(), fglGetFrameBuffer() + kWidth * kHeight);
        if (first.empty()) first = now;
        EXPECT_EQ(now, first);
    }
    EXPECT_EQ(pixel(19, 11), 0xFFFFFFFFu);  // just inside the right end, where the edges start
    EXPECT_EQ(pixel(4, 23), 0u);
    EXPECT_EQ(pixel(5, 23), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(5, 5), 0u);
}

}  // namespace
