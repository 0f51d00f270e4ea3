// test_context.cpp — context defaults, buffers, clearing, switches and the error model.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/gl/gl_fixture.h"

namespace {

using Context = GlTest;

// The fixture has already made a context, so the fglCreateContext call below runs on one in use.
// Values are changed in two groups first, and the checks after it follow the same split.
TEST_F(Context, CreateSetsDefaultsAndKeepsTheRest) {
    // State that re-creation must keep.
    glClearColorx(fixed_half, 0, 0, 0);
    glClearDepthx(fixed_half);
    glPointSizex(3 * fixed_one);
    const float light1[4] = {1, 2, 3, 0};
    glLightfv(GL_LIGHT1, GL_POSITION, light1);
    // The stored form is remembered instead of the four floats, so the later check does not depend
    // on how glLightfv converts a position.
    const vec4x_t light1_stored = state().light_pos[1];
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    // 7 is a raw fixed value far from 0 and fixed_one, so it is easy to recognise when the fourth
    // components are checked at the end.
    const fixed alphas[4] = {0, 0, 0, 7};
    glMaterialxv(GL_FRONT_AND_BACK, GL_SPECULAR, alphas);
    glMaterialxv(GL_FRONT_AND_BACK, GL_AMBIENT, alphas);
    // State that re-creation resets.
    glEnable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4x(1, 2, 3, 4);
    glBlendFunc(1, 2);  // a pending error

    fglCreateContext();
    // Creation also drops the pending error. It is read first, because a leftover error would hide
    // later ones.
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    // Exactly bits 0, 14 and 15 are set; bit 15 is the depth-write switch that glDepthMask
    // changes.
    EXPECT_EQ(state().flags, 0xC001u);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), 1);
    EXPECT_EQ(glIsEnabled(GL_SMOOTH), 1);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), 0);
    // The fixture's 32x24 buffer is gone after re-creation, so a caller has to call glViewport
    // again before drawing.
    EXPECT_EQ(fglGetFrameBuffer(), nullptr);
    EXPECT_EQ(state().blend_src, GL_ONE);
    EXPECT_EQ(state().blend_dst, GL_ZERO);
    EXPECT_EQ(state().color[3], fixed_one);
    EXPECT_EQ(state().color[0], 0);
    EXPECT_EQ(state().light_pos[0].z, -fixed_one);
    EXPECT_EQ(state().light_pos[0].w, 0);
    EXPECT_EQ(state().material.diffuse[0], fixed_half);
    EXPECT_EQ(state().material.diffuse[3], fixed_one);
    EXPECT_EQ(state().material.shininess, fixed_one);
    EXPECT_EQ(state().material.specular[2], 0);
    EXPECT_EQ(state().prim_kind, GL_TRIANGLES);
    EXPECT_EQ(state().matrix_mode, 0);

    EXPECT_EQ(state().clear_color[0], fixed_half);
    EXPECT_EQ(state().clear_depth, fixed_half);
    EXPECT_EQ(state().point_size, 3 * fixed_one);
    EXPECT_EQ(state().light_pos[1].x, light1_stored.x);
    EXPECT_EQ(state().texgen_mode[0], GL_SPHERE_MAP);
    EXPECT_EQ(state().material.specular[3], 7);
    EXPECT_EQ(state().material.ambient[3], 7);
}

TEST_F(Context, ClearMaskIsTestedBitwise) {
    const struct {
        unsigned mask;
        bool colour, depth;
        unsigned error;
    } cases[] = {
        {GL_COLOR_BUFFER_BIT, true, true, GL_NO_ERROR},  // the two share bits: either clears both
        {GL_DEPTH_BUFFER_BIT, true, true, GL_NO_ERROR},
        {GL_ACCUM_BUFFER_BIT, true, true, GL_NO_ERROR},
        {1, false, true, GL_NO_ERROR},
        {2, false, false, GL_NO_ERROR},  // passes the check, clears nothing
        {0, false, false, GL_NO_ERROR},
        {0x10, false, false, GL_INVALID_VALUE},
        {0x12F | 0x1000, false, false, GL_INVALID_VALUE},
    };
    // Each round first clears to colour 0 and depth 1.0 with a mask known to clear both, then
    // clears to blue and depth 0.5 with the mask under test. What is left shows which buffers that
    // mask reached.
    for (const auto& c : cases) {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 1, 1);
        glClearDepth(0.5);
        glClear(c.mask);
        // Pixels are packed as alpha, red, green, blue from the top byte down, so opaque blue is
        // 0xFF0000FF.
        EXPECT_EQ(pixel(5, 7), c.colour ? 0xFF0000FFu : 0u) << c.mask;
        EXPECT_EQ(depth(31, 23), c.depth ? fixed_half : fixed_one) << c.mask;
        // Reading the error also resets it; otherwise the error of one row would still stand in
        // the next.
        EXPECT_EQ(glGetError(), c.error) << c.mask;
    }
}

TEST_F(Context, ClearValuesAreClampedAndPacked) {
    const struct {
        float r, g, b, a;
        uint32_t expected;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, 2.0f, 0xFFFF7F00u},  // 0.5 packs to 127
        {-1.0f, 0.25f, 1.0f, 0.0f, 0x00003FFFu},
        {std::nanf(""), 0.0f, 0.0f, 1.0f, 0xFF000000u},
    };
    // Components are clamped to 0..1 and then truncated, not rounded: 0.5 * 255 = 127.5 gives 0x7F
    // and 0.25 * 255 = 63.75 gives 0x3F. Alpha 2.0 becomes 0xFF, and both -1 and NaN become 0.
    for (const auto& c : cases) {
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(pixel(0, 0), c.expected);
    }
    // The fixed-point call clamps too, at both ends: -5 is stored as 0 and 2.0 as 1.0.
    glClearColorx(-5, 2 * fixed_one, fixed_half, fixed_one);
    EXPECT_EQ(state().clear_color[0], 0);
    EXPECT_EQ(state().clear_color[1], fixed_one);

    const struct {
        double d;
        fixed expected;
    } depths[] = {{2.0, fixed_one}, {-1.0, 0}, {1.0 / 3.0, 21845}};
    // A third is 65536 / 3 = 21845.33 in 16.16 fixed point and is stored as 21845, the fraction
    // dropped.
    for (const auto& c : depths) {
        glClearDepth(c.d);
        EXPECT_EQ(state().clear_depth, c.expected) << c.d;
    }
    // One raw step above 1.0 is the smallest excess that has to be clamped.
    glClearDepthx(fixed_one + 1);
    EXPECT_EQ(state().clear_depth, fixed_one);
}

TEST_F(Context, Switches) {
    glEnable(33);  // bit 33 mod 32 = lighting
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), 1);
    // Adding 64 wraps round to the same bit, so this switches lighting off and raises no error.
    // Setting and clearing both take the number modulo 32.
    glDisable(GL_LIGHTING + 64);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), 0);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    glEnable(30);  // accepted, has no effect, cannot be queried
    // The query is stricter than the switch calls: a number it does not know returns 0 and records
    // an error, while a known switch that is off returns 0 without one, as the next query shows.
    EXPECT_EQ(glIsEnabled(25), 0);
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_NORMALS), 0);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);

    glEnable(GL_PHONG);
    glShadeModel(GL_FLAT);  // leaves per-pixel lighting on
    EXPECT_EQ(glIsEnabled(GL_PHONG), 1);
    EXPECT_EQ(glIsEnabled(GL_SMOOTH), 0);
    glShadeModel(GL_SMOOTH);
    EXPECT_EQ(glIsEnabled(GL_SMOOTH), 1);
    // Per-pixel lighting is switched off first so that the shade model call has something to turn
    // on.
    glDisable(GL_PHONG);
    glShadeModel(GL_PHONG);
    EXPECT_EQ(glIsEnabled(GL_PHONG), 1);
    glShadeModel(1);
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);

    glDepthMask(0);
    EXPECT_EQ(state().flags & (1u << 15), 0u);
    // Any non-zero argument should count as true. 7 has several bits set and must still end up as
    // the single flag bit 15.
    glDepthMask(7);
    EXPECT_NE(state().flags & (1u << 15), 0u);
}

TEST_F(Context, BlendFuncRejectsValuesOutsideTheFactors) {
    // A valid pair that differs from the defaults, so the final checks can tell a refused call
    // from one that reset the factors.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendFunc(499, 500);
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
    // Here the source factor is valid and the destination is not. Neither may be stored: the
    // source must still be GL_SRC_ALPHA afterwards, so both are checked before either is written.
    glBlendFunc(GL_ONE, 510);
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
    EXPECT_EQ(state().blend_src, GL_SRC_ALPHA);
    EXPECT_EQ(state().blend_dst, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(Context, FirstErrorStandsUntilRead) {
    glShadeModel(99);       // GL_INVALID_ENUM
    glPopMatrix();          // GL_STACK_UNDERFLOW, not recorded
    glClear(0x10);          // GL_INVALID_VALUE, not recorded
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
    // Reading returns the error and clears it, and the two later errors were not queued behind it.
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(Context, StateChangesAreRefusedBetweenBeginAndEnd) {
    // Made before any glBegin, because glGenTextures is itself refused inside. The delete and bind
    // entries use this name, and it must still exist after each round.
    unsigned name = 0;
    glGenTextures(1, &name);
    const float four[4] = {0, 0, 1, 0};
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"glEnable", [] { glEnable(GL_LIGHTING); }},
        {"glDisable", [] { glDisable(GL_DEPTH_TEST); }},
        {"glShadeModel", [] { glShadeModel(GL_FLAT); }},
        {"glBlendFunc", [] { glBlendFunc(GL_ZERO, GL_ZERO); }},
        {"glDepthMask", [] { glDepthMask(0); }},
        {"glClear", [] { glClear(GL_COLOR_BUFFER_BIT); }},
        {"glClearColor", [] { glClearColor(1, 1, 1, 1); }},
        {"glClearDepthx", [] { glClearDepthx(0); }},
        {"glViewport", [] { glViewport(0, 0, 8, 8); }},
        {"glMatrixMode", [] { glMatrixMode(GL_PROJECTION); }},
        {"glLoadIdentity", [] { glLoadIdentity(); }},
        {"glTranslatex", [] { glTranslatex(fixed_one, 0, 0); }},
        {"glPushMatrix", [] { glPushMatrix(); }},
        {"glPopMatrix", [] { glPopMatrix(); }},
        {"gluPerspective", [] { gluPerspective(30, 1, 1, 10); }},
        {"glTexGeni", [] { glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP); }},
        {"glGenTextures", [] { unsigned n = 0; glGenTextures(1, &n); }},
        {"glDeleteTextures", [&] { glDeleteTextures(1, &name); }},
        {"glBindTexture", [&] { glBindTexture(GL_TEXTURE_2D, name); }},
        {"glLightfv", [&] { glLightfv(GL_LIGHT0, GL_POSITION, four); }},
        {"glLightModeli", [] { glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1); }},
        {"glBegin", [] { glBegin(GL_TRIANGLES); }},
    };
    // The state is captured afresh for each entry and compared after glEnd, so a refused call has
    // to leave it as it was and not merely report an error.
    for (const auto& [what, call] : refused) {
        const uint32_t flags = state().flags;
        const int depth = state().stack_depth[0];
        const fixed top3 = state().stacks[0][0].m[3];
        const unsigned bound = state().bound_texture;
        glBegin(GL_TRIANGLES);
        call();
        glEnd();
        // Read after glEnd, since glGetError is refused between glBegin and glEnd and would return
        // GL_NO_ERROR there.
        EXPECT_EQ(glGetError(), GL_INVALID_OPERATION) << what;
        EXPECT_EQ(state().flags, flags) << what;
        EXPECT_EQ(state().stack_depth[0], depth) << what;
        EXPECT_EQ(state().stacks[0][0].m[3], top3) << what;
        EXPECT_EQ(state().bound_texture, bound) << what;
        EXPECT_EQ(glIsTexture(name), 1) << what;
        EXPECT_EQ(pixel(0, 0), 0u) << what;
    }

    // glGetError itself is refused there, and so is glIsTexture.
    glBegin(GL_POINTS);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    // The name does exist, as the loop above checked; the 0 is the answer of a refused call.
    EXPECT_EQ(glIsTexture(name), 0);
    // These are allowed inside.
    glColor4x(fixed_one, 0, 0, fixed_one);
    glNormal3x(0, 0, fixed_one);
    glTexCoord3x(1, 2, 3);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10);
    glPointSize(2.0f);
    glFlush();
    glFinish();
    EXPECT_NE(fglGetFrameBuffer(), nullptr);
    glEnd();
    // Both refused queries raised this error, but only the first is recorded, so one read clears
    // it and the next finds none.
    EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);  // from glGetError inside
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    EXPECT_EQ(state().material.shininess, 10 * fixed_one);
    EXPECT_EQ(state().point_size, 2 * fixed_one);
    EXPECT_EQ(state().color[0], fixed_one);
    glEnd();
    EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);  // glEnd without glBegin
}

TEST_F(Context, ViewportReplacesTheBuffers) {
    glViewport(0, 0, 640, 360);
    uint32_t* buffer = fglGetFrameBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(state().framebuffer.width, 640);
    EXPECT_EQ(state().framebuffer.height, 360);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The last pixel of the new size, which shows that the clear covers the whole 640x360 buffer
    // and not the fixture's smaller area.
    EXPECT_EQ(fglGetFrameBuffer()[640 * 360 - 1], 0xFFFFFFFFu);

    // Sizes beyond what the pipeline reads as 16-bit values are refused; buffers stay.
    const int bad[][2] = {{-1, 10}, {10, -1}, {32768, 1}, {1, 40000}};
    // 32768 is one more than a signed 16-bit value can hold. Negative and oversized values are
    // tried on both sides, and the earlier 640-wide buffer must survive each refusal.
    for (const auto& size : bad) {
        glViewport(0, 0, size[0], size[1]);
        EXPECT_EQ(glGetError(), GL_INVALID_VALUE);
        EXPECT_EQ(state().framebuffer.width, 640);
        EXPECT_NE(fglGetFrameBuffer(), nullptr);
    }
    glViewport(0, 0, 0, 10);  // accepted, but there is nothing to draw into
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    EXPECT_EQ(fglGetFrameBuffer(), nullptr);
}

TEST(ContextWithoutBuffers, ClearingAndDrawingDoNothing) {
    // Three ways to have no buffer: never given a viewport, released after having one, and a
    // viewport of size zero. The same calls must then pass without an error in all three.
    for (int variant = 0; variant < 3; ++variant) {
        const FreshContext context;
        if (variant == 1) {
            glViewport(0, 0, 8, 8);
            fglDestroyContext();
        } else if (variant == 2) {
            glViewport(0, 0, 0, 0);
        }
        EXPECT_EQ(fglGetFrameBuffer(), nullptr);
        glClear(GL_COLOR_BUFFER_BIT);
        // With an identity projection the coordinates below lie inside the clip volume, so the
        // point and the triangle are not simply clipped away before the missing buffer matters.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        // A new context starts with point size 0, so a real size is set to give the point pixels
        // to cover.
        glPointSizex(5 * fixed_one);
        glBegin(GL_POINTS);
        glVertex3x(0, 0, 0);
        glEnd();
        glBegin(GL_TRIANGLES);
        glVertex3x(-fixed_one, fixed_one, 0);
        glVertex3x(fixed_one, fixed_one, 0);
        glVertex3x(fixed_one, -fixed_one, 0);
        glEnd();
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
    }
}

// Contexts: each is a whole renderer, and only the current one is touched.

// The built-in context, current when no other is.
GlContext* builtin_context() {
    // There is no direct getter: passing null makes the built-in context current, its pointer is
    // read, and the caller's context is put back, so the caller sees no change.
    GlContext* const before = fglCurrentContext();
    fglMakeCurrent(nullptr);
    GlContext* const builtin = fglCurrentContext();
    fglMakeCurrent(before);
    return builtin;
}

TEST(Contexts, AFreshOneHasTheDefaultsAndProgramStartValues) {
    // This context is changed in many ways first; the new one must pick up none of it, neither
    // state, texture names, pending error nor fast paths.
    const FreshContext used;
    glViewport(0, 0, 8, 8);
    glClearColorx(fixed_half, fixed_half, 0, 0);
    glClearDepth(1.0);
    glPointSizex(3 * fixed_one);
    const float light1[4] = {1, 2, 3, 0};
    glLightfv(GL_LIGHT1, GL_POSITION, light1);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    unsigned name = 0;
    glGenTextures(1, &name);
    glEnable(GL_LIGHTING);
    glBlendFunc(1, 2);  // a pending error
    gl_set_fast_paths(kPlainPaths);

    GlContextPtr fresh = fglNewContext();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fglCurrentContext(), used.get());  // making one does not make it current
    // state() and the gl calls look at the current context, so the new one must be made current
    // before it can be examined.
    fglMakeCurrent(fresh.get());
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    EXPECT_EQ(state().flags, 0xC001u);
    EXPECT_EQ(state().light_pos[0].z, -fixed_one);
    EXPECT_EQ(state().material.shininess, fixed_one);
    EXPECT_EQ(state().stacks[1][0].m[0], 118528);  // the default projection
    EXPECT_EQ(fglGetFrameBuffer(), nullptr);
    EXPECT_EQ(state().framebuffer.width, 0);
    EXPECT_EQ(glIsTexture(name), 0);
    // These values start at zero in a new context, and fglCreateContext keeps whatever they hold.
    // A program therefore has to set its own clear depth and point size; the fixture sets clear
    // depth 1.0 for this reason.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(state().clear_color[i], 0) << i;
    EXPECT_EQ(state().clear_depth, 0);
    EXPECT_EQ(state().point_size, 0);
    EXPECT_EQ(state().light_pos[1].x, 0);
    EXPECT_EQ(state().texgen_mode[0], 0u);
    // This field holds what is asked for, not what the machine can run, so all three are expected
    // to be true even where no lane set runs.
    const GlFastPaths asked = fresh->fast;
    EXPECT_TRUE(asked.shortcuts && asked.wide_spans && asked.wide_lighting);
}

TEST(Contexts, CallsActOnTheCurrentOneOnly) {
    // The constructor makes its context current, so the one declared last wins.
    const FreshContext a, b;  // b is current
    glViewport(0, 0, 4, 4);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    unsigned b_name = 0;
    glGenTextures(1, &b_name);
    glShadeModel(99);  // an error pending in b

    fglMakeCurrent(a.get());
    EXPECT_EQ(fglCurrentContext(), a.get());
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    EXPECT_EQ(glIsEnabled(GL_BLEND), 0);
    EXPECT_EQ(fglGetFrameBuffer(), nullptr);
    unsigned a_name = 0;
    glGenTextures(1, &a_name);
    // Equal numbers do not mean a shared texture: numbering starts anew in each context.
    EXPECT_EQ(a_name, b_name);  // each context has its own names
    glViewport(0, 0, 8, 8);
    glClearColor(1, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glColor4x(0, fixed_one, 0, fixed_one);
    glBegin(GL_TRIANGLES);  // the whole lower-left half of a's buffer
    glVertex3x(-fixed_one, fixed_one, fixed_half);
    glVertex3x(fixed_one, -fixed_one, fixed_half);
    glVertex3x(-fixed_one, -fixed_one, fixed_half);
    glEnd();
    // Clip y = 1 is the top row, so row 7, column 1 lies inside the lower-left triangle and is
    // green, while row 0, column 7 keeps the red clear colour.
    EXPECT_EQ(fglGetFrameBuffer()[7 * 8 + 1], 0xFF00FF00u);
    EXPECT_EQ(fglGetFrameBuffer()[0 * 8 + 7], 0xFFFF0000u);

    // Back in b, the error, the blend switch and all 16 blue pixels must be as they were left,
    // although a was cleared and drawn in between.
    fglMakeCurrent(b.get());
    EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
    EXPECT_EQ(glIsEnabled(GL_BLEND), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fglGetFrameBuffer()[i], 0xFF0000FFu) << i;
}

// Both contexts number their primitives from the same start, so a vertex cache shared between
// them would hand the second the first one's records, mapped to the first one's buffer.
TEST(Contexts, VertexRecordsAreNotSharedBetweenContexts) {
    // Worked out for 32x24: x = (0.5 + 1) / 2 * 32 = 24 and y = (1 - 0.5) / 2 * 24 = 6, with y
    // turned over because rows count downwards. The 64x48 case doubles both.
    const struct {
        int width, height;
        fixed x, y;  // where clip position (0.5, 0.5) lands
    } cases[] = {{32, 24, 24 * fixed_one, 6 * fixed_one}, {64, 48, 48 * fixed_one, 12 * fixed_one}};
    for (const auto& c : cases) {
        const FreshContext context;
        glViewport(0, 0, c.width, c.height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glBegin(GL_TRIANGLES);
        glVertex3x(fixed_half, fixed_half, fixed_half);
        // The vertex is transformed as soon as it is given, so its record can be read before
        // glEnd. A single vertex makes no triangle, so nothing is drawn.
        EXPECT_EQ(state().vbuf[0].x, c.x) << c.width;
        EXPECT_EQ(state().vbuf[0].y, c.y) << c.width;
        glEnd();
    }
}

TEST(Contexts, TheBuiltInOneIsCurrentWhenNoOtherIs) {
    GlContext* const builtin = builtin_context();
    fglMakeCurrent(nullptr);
    EXPECT_EQ(fglCurrentContext(), builtin);
    {
        const FreshContext context;
        EXPECT_NE(fglCurrentContext(), builtin);
        GlContextPtr other = fglNewContext();
        other.reset();  // not current: nothing changes
        EXPECT_EQ(fglCurrentContext(), context.get());
    }
    // Destroying the current context falls back to the built-in one, so the current pointer does
    // not dangle.
    EXPECT_EQ(fglCurrentContext(), builtin);  // the current one went
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST(Contexts, FastPathsAreTheContextsOwn) {
    const FreshContext context;
    const std::vector<LaneSet> sets = lane_sets_here();
    // The list runs widest first, so its front is the widest set; 0 stands for none, as in a plain
    // build.
    const int widest = sets.empty() ? 0 : int(sets.front()), four = lane_set_runs(LaneSet::four) ? 4 : 0;
    const bool lanes = widest != 0;
    // The lane count in effect is 0 unless a wide path is on. With just the four-lane set
    // available, asking for the defaults gives both wide paths and 4 lanes; asking for no lane set
    // turns both off but keeps the shortcuts.
    const struct {
        GlFastPaths wanted, in_effect;
    } cases[] = {
        {kPlainPaths, {false, false, false, 0}},
        {{true, false, false}, {kFastPathsBuilt, false, false, 0}},
        {{false, true, false}, {false, lanes, false, widest}},
        {{false, false, true}, {false, false, lanes, widest}},
        {{}, {kFastPathsBuilt, lanes, lanes, widest}},
        {fast_paths_on(LaneSet::four), {kFastPathsBuilt, four != 0, four != 0, four}},
        {fast_paths_on(LaneSet::none), {kFastPathsBuilt, false, false, 0}},
    };
    for (const auto& c : cases) {
        // The return value is what takes effect after the request is cut down to what this build
        // and processor can run.
        const GlFastPaths now = gl_set_fast_paths(c.wanted);
        EXPECT_EQ(now.shortcuts, c.in_effect.shortcuts);
        EXPECT_EQ(now.wide_spans, c.in_effect.wide_spans);
        EXPECT_EQ(now.wide_lighting, c.in_effect.wide_lighting);
        EXPECT_EQ(now.lanes, c.in_effect.lanes);
    }
    std::string names;  // which lane sets the fast-against-plain tests compare here
    for (const LaneSet set : sets) names += std::string(" ") + lane_set_name(set);
    std::printf("lane sets run here:%s\n", names.empty() ? " none" : names.c_str());
    gl_set_fast_paths(kPlainPaths);
    fglCreateContext();  // keeps them
    EXPECT_FALSE(context.get()->fast.shortcuts);
    // A new context starts with the default fast paths, not those of the context current when it
    // is made, and making it leaves the first one's choice alone.
    const FreshContext other;
    EXPECT_TRUE(other.get()->fast.shortcuts);
    EXPECT_FALSE(context.get()->fast.shortcuts);
}

}  // namespace
