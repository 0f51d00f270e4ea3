// test_pipeline.cpp — glBegin / glEnd, primitive assembly, window mapping, normals and
// sphere-map generation.
#include <algorithm>
#include <random>
#include <utility>
#include <vector>
#include <array>
#include <cstring>

#include "tests/gl/gl_fixture.h"

namespace {

class Pipeline : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // Clip coordinates of a window position on the 32 × 24 buffer under identity matrices.
    static fixed clip_x(double wx) { return fixed((wx / 16.0 - 1.0) * 65536.0); }
    static fixed clip_y(double wy) { return fixed((1.0 - wy / 12.0) * 65536.0); }
    static void vertex_at(double wx, double wy) { glVertex3x(clip_x(wx), clip_y(wy), fixed_half); }

    // The first vertex of an open primitive, as the pipeline stored it.
    static vertex_t first_vertex_of(fixed x, fixed y, fixed z) {
        glBegin(GL_POLYGON);
        glVertex3x(x, y, z);
        const vertex_t v = state().vbuf[0];
        glEnd();
        return v;
    }

    static std::vector<std::pair<int, int>> draw_and_collect(unsigned kind, const std::vector<std::pair<double, double>>& at) {
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(kind);
        for (const auto& p : at) vertex_at(p.first, p.second);
        glEnd();
        return drawn();
    }
};

TEST_F(Pipeline, WindowMapping) {
    const struct {
        fixed x, y;
        fixed wx, wy;
    } cases[] = {
        {-fixed_one, fixed_one, 0, 0},
        {fixed_one, -fixed_one, 32 * fixed_one, 24 * fixed_one},
        {0, 0, 16 * fixed_one, 12 * fixed_one},
        {fixed_half, fixed_half, 24 * fixed_one, 6 * fixed_one},
    };
    for (const auto& c : cases) {
        const vertex_t v = first_vertex_of(c.x, c.y, fixed_half);
        EXPECT_EQ(v.x, c.wx);
        EXPECT_EQ(v.y, c.wy);
        EXPECT_EQ(v.z, fixed_half);
    }
}

TEST_F(Pipeline, PerspectiveDivideAndZeroW) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0f, 1.333333f, 1.0f, 1000.0f);
    glMatrixMode(GL_MODELVIEW);
    // z = −2: clip z = −257·−512 − 131328 = 256, clip w = 2.0, depth 256 / 2.0 = 128.
    EXPECT_EQ(first_vertex_of(0, 0, -2 * fixed_one).z, 128);

    // A projection whose last row is zero leaves x, y, z undivided.
    glMatrixMode(GL_PROJECTION);
    const fixed no_w[16] = {fixed_one, 0, 0, 0, 0, fixed_one, 0, 0, 0, 0, fixed_one, 0, 0, 0, 0, 0};
    glLoadMatrixx(no_w);
    glMatrixMode(GL_MODELVIEW);
    const vertex_t v = first_vertex_of(fixed_half, 0, 3 * fixed_one);
    EXPECT_EQ(v.x, 24 * fixed_one);
    EXPECT_EQ(v.z, 3 * fixed_one);
}

TEST_F(Pipeline, EyePositionAndCurrentAttributes) {
    glTranslatex(fixed_one, 2 * fixed_one, -3 * fixed_one);
    glColor4x(1, 2, 3, 4);
    glTexCoord3x(5, 6, 7);
    const vertex_t v = first_vertex_of(fixed_one, 0, 0);
    EXPECT_EQ(v.ex, 2 * fixed_one);
    EXPECT_EQ(v.ey, 2 * fixed_one);
    EXPECT_EQ(v.ez, -3 * fixed_one);
    EXPECT_EQ(v.r, 1);
    EXPECT_EQ(v.a, 4);
    EXPECT_EQ(v.s, 5);
    EXPECT_EQ(v.t, 6);
}

TEST_F(Pipeline, NormalsUseTheModelviewAtTheCall) {
    glScalef(2, 2, 2);
    glNormal3x(0, 0, fixed_one);
    EXPECT_EQ(state().normal[2], 2 * fixed_one);
    glEnable(GL_NORMALIZE);
    glNormal3x(0, 0, fixed_one);
    EXPECT_EQ(state().normal[2], fixed_one);
    // A non-uniform scale skews the normal: the matrix itself, not its inverse transpose.
    glDisable(GL_NORMALIZE);
    glLoadIdentity();
    glScalex(2 * fixed_one, fixed_one, fixed_one);
    glNormal3x(fixed_one, fixed_one, 0);
    EXPECT_EQ(state().normal[0], 2 * fixed_one);
    EXPECT_EQ(state().normal[1], fixed_one);
    // Changing the matrix afterwards does not move a normal already given.
    glLoadIdentity();
    EXPECT_EQ(state().normal[0], 2 * fixed_one);
}

TEST_F(Pipeline, SphereMap) {
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexCoord3x(123, 456, 0);
    const struct {
        fixed nx, ny, nz;
        fixed s, t;
    } cases[] = {
        {0, 0, fixed_one, fixed_half, fixed_half},  // r = (0, 0, 1.0), m = 4.0
        {fixed_one, 0, 0, fixed_half, fixed_half},  // m = 0: s = r.x + 0.5
        {39321, 0, 52428, 52448, fixed_half},       // (0.6, 0, 0.8): r.x = 62424, m = 207872
        {0, -39321, 52428, fixed_half, 13008},      // m = 208384
    };
    for (const auto& c : cases) {
        glNormal3x(c.nx, c.ny, c.nz);
        const vertex_t v = first_vertex_of(0, 0, 0);
        EXPECT_EQ(v.s, c.s) << c.nx << "," << c.ny << "," << c.nz;
        EXPECT_EQ(v.t, c.t) << c.nx << "," << c.ny << "," << c.nz;
    }
}

TEST_F(Pipeline, GenerationPerCoordinate) {
    glNormal3x(39321, 0, 52428);
    glTexCoord3x(123, 456, 0);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_T);  // t alone still comes from the vertex's own normal
    vertex_t v = first_vertex_of(0, 0, 0);
    EXPECT_EQ(v.s, 123);
    EXPECT_EQ(v.t, fixed_half);
    glEnable(GL_TEXTURE_GEN_S);  // switched on, but no mode set for s: generated as 0
    v = first_vertex_of(0, 0, 0);
    EXPECT_EQ(v.s, 0);
    EXPECT_EQ(v.t, fixed_half);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    EXPECT_EQ(first_vertex_of(0, 0, 0).s, 0);
}

TEST_F(Pipeline, TexGenArguments) {
    const struct {
        unsigned coord, pname;
        int mode;
        unsigned error;
    } cases[] = {
        {GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP, GL_NO_ERROR},
        {GL_Q, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR, GL_NO_ERROR},
        {GL_R, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP, GL_INVALID_ENUM},  // no sphere map for R, Q
        {GL_TEXTURE_GEN_MODE, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR, GL_INVALID_ENUM},
        {GL_OBJECT_LINEAR, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR, GL_INVALID_ENUM},
        {GL_T, 899, GL_OBJECT_LINEAR, GL_INVALID_ENUM},
        {GL_T, GL_TEXTURE_GEN_MODE, 908, GL_INVALID_ENUM},
        {GL_T, GL_TEXTURE_GEN_MODE, -1, GL_INVALID_ENUM},
    };
    for (const auto& c : cases) {
        glTexGeni(c.coord, c.pname, c.mode);
        EXPECT_EQ(glGetError(), c.error) << c.coord << " " << c.pname << " " << c.mode;
    }
    EXPECT_EQ(state().texgen_mode[0], GL_SPHERE_MAP);
    EXPECT_EQ(state().texgen_mode[3], GL_EYE_LINEAR);
    EXPECT_EQ(state().texgen_mode[1], 0u);
}

TEST_F(Pipeline, BeginAndEndErrors) {
    for (unsigned kind : {199u, 210u, 0u}) {
        glBegin(kind);
        EXPECT_EQ(glGetError(), GL_INVALID_ENUM) << kind;
        EXPECT_FALSE(state().inside);
    }
    glEnd();
    EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
    glBegin(GL_TRIANGLES);
    glBegin(GL_QUADS);
    EXPECT_EQ(state().prim_kind, GL_TRIANGLES);
    glEnd();
    EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
}

// Two clockwise triangles far apart, and what each draws alone.
const std::vector<std::pair<double, double>> kFirst = {{2, 2}, {10, 10}, {2, 10}};
const std::vector<std::pair<double, double>> kSecond = {{20, 2}, {30, 10}, {20, 10}};

TEST_F(Pipeline, TrianglesDrawEachTripleAndDropTheRest) {
    const auto first = draw_and_collect(GL_TRIANGLES, kFirst);
    const auto second = draw_and_collect(GL_TRIANGLES, kSecond);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    auto seven = kFirst;
    seven.insert(seven.end(), kSecond.begin(), kSecond.end());
    seven.push_back({16, 20});
    auto both = first;
    both.insert(both.end(), second.begin(), second.end());
    std::sort(both.begin(), both.end(), [](auto a, auto b) { return std::make_pair(a.second, a.first) < std::make_pair(b.second, b.first); });
    EXPECT_EQ(draw_and_collect(GL_TRIANGLES, seven), both);
}

TEST_F(Pipeline, QuadsAndPolygons) {
    const std::vector<std::pair<double, double>> quad = {{4, 4}, {20, 4}, {20, 16}, {4, 16}};
    // A four-sided polygon: rows 4..15, columns 4..19.
    const auto pixels = draw_and_collect(GL_QUADS, quad);
    ASSERT_EQ(pixels.size(), 16u * 12u);
    EXPECT_EQ(pixels.front(), std::make_pair(4, 4));
    EXPECT_EQ(pixels.back(), std::make_pair(19, 15));
    EXPECT_EQ(draw_and_collect(GL_POLYGON, quad), pixels);

    // Five vertices, one polygon at glEnd; a quad with an extra vertex on its top edge.
    EXPECT_EQ(draw_and_collect(GL_POLYGON, {{4, 4}, {12, 4}, {20, 4}, {20, 16}, {4, 16}}), pixels);
    // As quads, the fifth vertex is an unfinished primitive and is dropped.
    EXPECT_EQ(draw_and_collect(GL_QUADS, {{4, 4}, {20, 4}, {20, 16}, {4, 16}, {30, 20}}), pixels);
}

TEST_F(Pipeline, KindsThatDrawNothing) {
    const std::vector<std::pair<double, double>> quad = {{4, 4}, {20, 4}, {20, 16}, {4, 16}, {4, 4}, {20, 4}};
    for (unsigned kind : {GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUAD_STRIP}) {
        EXPECT_TRUE(draw_and_collect(kind, quad).empty()) << kind;
        EXPECT_EQ(glGetError(), GL_NO_ERROR) << kind;
    }
}

TEST_F(Pipeline, PointsBehindAreNeitherDrawnNorCounted) {
    glColor4x(fixed_one, fixed_one, fixed_one, fixed_one);
    glBegin(GL_POINTS);
    glVertex3x(clip_x(5.5), clip_y(6.5), -fixed_half);
    EXPECT_EQ(state().vcount, 0);
    glVertex3x(clip_x(5.5), clip_y(6.5), fixed_half);
    glEnd();
    EXPECT_EQ(drawn(), (std::vector<std::pair<int, int>>{{5, 6}}));
}

TEST_F(Pipeline, OpenPrimitiveKeepsAtMost64Vertices) {
    glColor4x(fixed_one, fixed_one, fixed_one, fixed_one);
    const auto expected = draw_and_collect(GL_POLYGON, {{4, 4}, {20, 4}, {20, 16}, {4, 16}});
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_POLYGON);
    vertex_at(4, 4);
    vertex_at(20, 4);
    vertex_at(20, 16);
    for (int i = 0; i < 61; ++i) vertex_at(4, 16);  // vertices 4..64
    for (int i = 0; i < 100; ++i) vertex_at(30, 0);  // beyond the buffer: dropped
    EXPECT_EQ(state().vcount, 64);
    glEnd();
    EXPECT_EQ(drawn(), expected);
}

TEST_F(Pipeline, VerticesOutsideBeginAndEndAreIgnored) {
    glVertex3x(0, 0, 0);
    glVertex3x(fixed_one, 0, 0);
    glVertex3x(0, -fixed_one, 0);
    EXPECT_EQ(state().vcount, 0);
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

}  // namespace

namespace {

// Two fresh contexts with the same lit, sphere-mapped scene set-up, one on the fast paths and
// one on the plain ones, to run the same calls in each and compare.
struct FastAndPlain {
    FreshContext contexts[2];  // fast, plain

    FastAndPlain() {
        for (int plain = 0; plain < 2; ++plain) {
            fglMakeCurrent(contexts[plain].get());
            gl_set_fast_paths(plain ? kPlainPaths : GlFastPaths{});
            glViewport(0, 0, GlTest::kWidth, GlTest::kHeight);
            glClearDepth(1.0);
            glMatrixMode(GL_PROJECTION);
            const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.2f, -1, 0, 0, -2.2f, 0};
            glLoadMatrixf(projection);
            glMatrixMode(GL_MODELVIEW);
            glTranslatef(0, 0, -3);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, int(GL_SPHERE_MAP));
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, int(GL_SPHERE_MAP));
            glEnable(GL_LIGHT0);
            const float specular[4] = {1, 1, 1, 1};
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        }
    }
};

// Vertices sent again with the same inputs reuse their earlier record; the pictures and the
// records must be those of the plain path. Random meshes whose corners repeat, with colour,
// normal, texture coordinates and material changing between vertices, under random modes.
TEST(FastPipeline, RepeatedVerticesMatchThePlainPath) {
    std::mt19937 rng(1712);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    FastAndPlain paths;
    const unsigned kinds[] = {GL_TRIANGLES, GL_QUADS, GL_POLYGON, GL_POINTS};
    constexpr int kWidth = GlTest::kWidth, kHeight = GlTest::kHeight;
    const size_t words = size_t(kWidth * kHeight);
    for (int round = 0; round < 60; ++round) {
        const int modes = pick(0, 15);
        const unsigned kind = kinds[pick(0, 3)];
        // A pool of corners, each sent several times.
        std::vector<std::array<fixed, 6>> pool(size_t(pick(3, 12)));
        for (auto& c : pool)
            for (int i = 0; i < 6; ++i) c[size_t(i)] = fixed(pick(-90000, 90000));
        std::vector<int> order(size_t(pick(3, 60)));
        for (int& i : order) i = pick(0, int(pool.size()) - 1);
        std::vector<int> changes(order.size());  // what to change before each vertex
        for (int& c : changes) c = pick(0, 9);

        std::vector<uint32_t> colour[2];
        std::vector<vertex_t> records[2];
        for (int plain = 0; plain < 2; ++plain) {
            fglMakeCurrent(paths.contexts[plain].get());
            const auto set = [](unsigned cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
            set(GL_LIGHTING, modes & 1);
            set(GL_TEXTURE_GEN_S, modes & 2);
            set(GL_TEXTURE_GEN_T, modes & 2);
            set(GL_PHONG, (modes & 5) == 5);
            set(GL_DEPTH_TEST, modes & 8);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glColor4x(fixed_one, fixed_half, 0, fixed_one);
            glTexCoord3x(0, 0, 0);
            glMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, 10 * fixed_one);
            glBegin(kind);
            for (size_t k = 0; k < order.size(); ++k) {
                const auto& c = pool[size_t(order[k])];
                if (changes[k] == 0) glColor4x(fixed(k * 4099), fixed_half, fixed_one, fixed_one);
                if (changes[k] == 1) glMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, fixed(k % 40) * fixed_one);
                if (changes[k] == 2) glTexCoord3x(fixed(k * 999), 7, 0);
                glNormal3x(c[3], c[4], c[5]);
                glVertex3x(c[0], c[1], c[2]);
                records[plain].push_back(state().vbuf[std::max(state().vcount - 1, 0)]);
            }
            glEnd();
            colour[plain].assign(fglGetFrameBuffer(), fglGetFrameBuffer() + words);
        }
        EXPECT_EQ(colour[0], colour[1]) << "round " << round;
        for (size_t k = 0; k < records[0].size(); ++k)
            ASSERT_EQ(std::memcmp(&records[0][k], &records[1][k], sizeof(vertex_t)), 0) << "round " << round << " vertex " << k;
    }
}

// Preparing the powers of other shininess values inside a primitive hands the slot holding
// the material's power table to one of them; the vertices sent after it must still be lit
// with the material's own powers, as on the plain path.
TEST(FastPipeline, PreparingPowersInsideAPrimitiveKeepsTheLighting) {
    FastAndPlain paths;
    const fixed corners[3][2] = {{-4 * fixed_one, 4 * fixed_one}, {4 * fixed_one, 4 * fixed_one}, {0, -4 * fixed_one}};
    const fixed normals[3][3] = {{20000, 0, 62000}, {-30000, 10000, 57000}, {0, -25000, 60000}};
    std::vector<uint32_t> colour[2];
    std::vector<vertex_t> records[2];
    for (int plain = 0; plain < 2; ++plain) {
        fglMakeCurrent(paths.contexts[plain].get());
        glEnable(GL_LIGHTING);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 3; ++k) {
            if (k == 1)
                for (const float other : {2.0f, 3.0f, 4.0f, 5.0f}) fglPrepareShininess(other);  // as many as there are slots
            glNormal3x(normals[k][0], normals[k][1], normals[k][2]);
            glVertex3x(corners[k][0], corners[k][1], 0);
            records[plain].push_back(state().vbuf[k]);
        }
        glEnd();
        colour[plain].assign(fglGetFrameBuffer(), fglGetFrameBuffer() + GlTest::kWidth * GlTest::kHeight);
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(records[0][size_t(k)].r, records[1][size_t(k)].r) << "vertex " << k;
        EXPECT_EQ(records[0][size_t(k)].b, records[1][size_t(k)].b) << "vertex " << k;
    }
    EXPECT_EQ(colour[0], colour[1]);
    EXPECT_NE(colour[1], std::vector<uint32_t>(colour[1].size(), 0u));  // the triangle shows
}

}  // namespace
