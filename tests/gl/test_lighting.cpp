// test_lighting.cpp — the lighting equation and the light, material and light-model setters.
#include <climits>
#include <cmath>
#include <vector>

#include "gl/shade.h"
#include "gl/spans.h"
#include "tests/gl/gl_fixture.h"

namespace {

// Sets lighting state through the GL setters and checks the resulting colours or the stored state
// exactly, in raw 16.16 units. Most colour tests set material and light state and then shade one
// point with one normal through gl_shade; others go through gl_phong_shade or through a vertex
// given to glVertex3x. The setter tests read the state back and walk tables of accepted, ignored
// and refused calls, where each row starts from what the previous one left. The last two tests use
// the one-at-a-time functions as the reference for the eight-lane versions. The expected numbers
// include the loss of low bits in the fixed-point multiply, so they often lie just below the exact
// value.
class Lighting : public GlTest {
protected:
    // Light 0 is enabled but given no position, so a test that sets none uses its default, which
    // the results below show to be the direction (0, 0, 1).
    void SetUp() override {
        GlTest::SetUp();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    }
    // The normal is handed over as given, so callers supply unit length themselves unless they
    // want a degenerate one.
    static vec4x_t shade_at(vec4x_t p, fixed nx, fixed ny, fixed nz) { return gl_shade(p, {nx, ny, nz, 0}); }
    static vec4x_t shade(fixed nx, fixed ny, fixed nz) { return shade_at({0, 0, 0, fixed_one}, nx, ny, nz); }
    // Takes raw 16.16 values through the fixed-point setter, so no conversion can blur the
    // expected results.
    static void material(unsigned pname, fixed r, fixed g, fixed b, fixed a) {
        const fixed v[4] = {r, g, b, a};
        glMaterialxv(GL_FRONT_AND_BACK, pname, v);
    }
};

// The colour comes back in a vector: x, y, z, w hold red, green, blue, alpha. The comparison has
// no tolerance.
void expect_colour(vec4x_t c, fixed r, fixed g, fixed b, fixed a) {
    EXPECT_EQ(c.x, r);
    EXPECT_EQ(c.y, g);
    EXPECT_EQ(c.z, b);
    EXPECT_EQ(c.w, a);
}

// Facing away gives 0, not a negative share, and alpha stays at 1.0. In the slanted case 52428
// loses its low 8 bits and becomes 204, so the result is 26112 where an exact 0.4 would be 26214.
TEST_F(Lighting, DefaultLightFacingAndFacingAway) {
    expect_colour(shade(0, 0, fixed_one), fixed_half, fixed_half, fixed_half, fixed_one);
    expect_colour(shade(0, 0, -fixed_one), 0, 0, 0, fixed_one);
    // (0.6, 0, 0.8): d = 256·204, diffuse 0.5 → 128·204.
    expect_colour(shade(39321, 0, 52428), 26112, 26112, 26112, fixed_one);
}

// With lighting off the ambient colour comes back unclamped: 2.0 and −1.0 survive here, although
// the lit sum is limited to 1.0.
TEST_F(Lighting, LightingOffReturnsTheAmbientColour) {
    glDisable(GL_LIGHTING);
    const float ambient[4] = {0.25f, 0.5f, 2.0f, -1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    expect_colour(shade(0, 0, fixed_one), 16384, fixed_half, 2 * fixed_one, -fixed_one);
}

// Light and viewer both lie along +z, so H is (0, 0, 1) and e equals the diffuse d, 256·204 =
// 52224. Shininess 2.0 squares it.
TEST_F(Lighting, Specular) {
    material(GL_SPECULAR, fixed_half, fixed_half, fixed_half, fixed_one);
    glMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, 2 * fixed_one);
    // e = 52224: k = 0.796875² = 0.635009765625, half of it is 20808, added to 26112.
    expect_colour(shade(39321, 0, 52428), 46920, 46920, 46920, fixed_one);

    // One channel at 0 switches the highlight off entirely.
    material(GL_SPECULAR, fixed_one, fixed_one, 0, fixed_one);
    // Only blue is 0, yet red and green lose their highlight too and fall back to the diffuse
    // 26112.
    expect_colour(shade(39321, 0, 52428), 26112, 26112, 26112, fixed_one);
}

// The point is off the axis so that a viewer at the eye sees it from another direction than one
// along +z. The default light is directional, so the diffuse part stays 0.5 wherever the point is.
TEST_F(Lighting, LocalViewer) {
    material(GL_SPECULAR, 16384, 16384, 16384, fixed_one);
    const vec4x_t p = {4 * fixed_one, 0, -3 * fixed_one, fixed_one};
    // Viewer along +z: H = (0, 0, 1), k = 1.
    expect_colour(shade_at(p, 0, 0, fixed_one), 49152, 49152, 49152, fixed_one);
    // From the point: V = (−0.8, 0, 0.6), H = (−29308, 0, 58617), e = 58368, k = 0.890625.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    // 47360 is the diffuse 32768 plus a quarter of 58368, which is 14592. V is −p / 5, because (4,
    // 0, −3) has length 5.
    expect_colour(shade_at(p, 0, 0, fixed_one), 47360, 47360, 47360, fixed_one);
}

TEST_F(Lighting, SpecularShareIsCappedPerLightAndTheSumAtTheEnd) {
    // Black ambient and diffuse leave just the light-model ambient and the highlights in the sum.
    material(GL_AMBIENT_AND_DIFFUSE, 0, 0, 0, fixed_one);
    material(GL_SPECULAR, 2 * fixed_one, 2 * fixed_one, 2 * fixed_one, fixed_one);
    glMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, 0);  // k = 1 for every e, facing away included
    // The negative red tells the orders of clamping apart: raising −1.0 to 0 before adding the
    // light would give 1.0, not the expected 0. The ambient counts in full although the material's
    // ambient is black.
    const float ambient[4] = {-1.0f, 0.0f, 0.5f, 0.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Each light adds at most 1.0 per channel: −1.0 + 1.0 = 0 (uncapped it would be 1.0).
    expect_colour(shade(0, 0, -fixed_one), 0, fixed_one, fixed_one, fixed_one);
    // Two lights: −1.0 + 1.0 + 1.0 = 1.0; 0 + 2.0 and 0.5 + 2.0 are limited to 1.0.
    glEnable(GL_LIGHT1);
    const float position[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    expect_colour(shade(0, 0, -fixed_one), fixed_one, fixed_one, fixed_one, fixed_one);
}

TEST_F(Lighting, LightPositions) {
    // (0, 0, 1, 0) is stored as the point (0, 0, 1.0) with w = 1.0: positional.
    const float front[4] = {0, 0, 1, 0};
    // The position is transformed as a point and its own w is not used: the stored w comes from
    // the last row of the modelview, 1.0 for the identity.
    glLightfv(GL_LIGHT0, GL_POSITION, front);
    EXPECT_EQ(state().light_pos[0].z, fixed_one);
    EXPECT_EQ(state().light_pos[0].w, fixed_one);

    // Positional: L = position − p. From (3, 0, 1) towards (0, 0, 5): (−0.6, 0, 0.8).
    const int at[4] = {0, 0, 5, 1};
    // The integer setter takes whole numbers, so 5 means 5.0. The light vector is (−3, 0, 4) / 5,
    // whose z of 0.8 gives the same 26112 as the slanted normal above.
    glLightiv(GL_LIGHT0, GL_POSITION, at);
    expect_colour(shade_at({3 * fixed_one, 0, fixed_one, fixed_one}, 0, 0, fixed_one), 26112, 26112, 26112, fixed_one);

    // Fixed in eye space when set: later modelview changes do not move it.
    glTranslatef(1, 2, 3);
    const fixed origin[4] = {0, 0, 0, fixed_one};
    glLightxv(GL_LIGHT2, GL_POSITION, origin);
    // Resetting the matrix after the setter makes the check meaningful: a position transformed
    // only when used would now read as the origin.
    glLoadIdentity();
    EXPECT_EQ(state().light_pos[2].x, fixed_one);
    EXPECT_EQ(state().light_pos[2].y, 2 * fixed_one);
    EXPECT_EQ(state().light_pos[2].z, 3 * fixed_one);
    EXPECT_EQ(state().light_pos[2].w, fixed_one);
}

TEST_F(Lighting, DegenerateVectorsGiveDefinedColours) {
    // A light at the lit point and a light that was never set: zero light vectors.
    const float here[4] = {0, 0, 0, 1};
    // shade() lights the origin, so this puts the light exactly on the lit point and position − p
    // is zero.
    glLightfv(GL_LIGHT0, GL_POSITION, here);
    glEnable(GL_LIGHT3);
    material(GL_SPECULAR, fixed_one, fixed_one, fixed_one, fixed_one);
    // H = V, e = 1: only the specular of the two lights, each capped at 1.0.
    expect_colour(shade(0, 0, fixed_one), fixed_one, fixed_one, fixed_one, fixed_one);
    // A zero normal and a negative shininess (pow(0, −1) is infinite).
    glMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, -fixed_one);
    material(GL_SPECULAR, fixed_half, fixed_half, fixed_half, fixed_one);
    expect_colour(shade(0, 0, 0), fixed_one, fixed_one, fixed_one, fixed_one);
}

// The first three arguments are the normal and the next three the point. Unnormalised, a normal of
// length 2.0 would double the diffuse 0.5 to 1.0. A zero normal stays zero and gives black.
TEST_F(Lighting, PhongShadeNormalisesTheNormal) {
    fixed r, g, b, a;
    gl_phong_shade(0, 0, 2 * fixed_one, 0, 0, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, fixed_half);
    EXPECT_EQ(a, fixed_one);
    gl_phong_shade(0, 0, 0, 0, 0, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 0);
}

TEST_F(Lighting, PerVertexLightingReplacesTheColourUnlessPerPixel) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // These are raw units, almost zero, so a stored red of 1 can only be the current colour and
    // not a lit result.
    glColor4x(1, 2, 3, 4);
    glNormal3x(0, 0, fixed_one);
    glBegin(GL_POLYGON);
    glVertex3x(0, 0, 0);
    // The vertex is inspected before glEnd, while the primitive is still open. Its colour was
    // already replaced when glVertex3x was called.
    EXPECT_EQ(state().vbuf[0].r, fixed_half);
    EXPECT_EQ(state().vbuf[0].a, fixed_one);
    glEnd();
    glEnable(GL_PHONG);
    glBegin(GL_POLYGON);
    glVertex3x(0, 0, 0);
    // With GL_PHONG on, the vertex keeps the current colour, and lighting is left to the pixels.
    EXPECT_EQ(state().vbuf[0].r, 1);
    EXPECT_EQ(state().vbuf[0].a, 4);
    glEnd();
}

TEST_F(Lighting, MaterialSetters) {
    const float rgba[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, rgba);
    EXPECT_EQ(state().material.ambient[2], 49152);
    EXPECT_EQ(state().material.diffuse[1], fixed_half);
    const int ones[4] = {1, 2, -1, 0};
    // Front and back share one material: this GL_BACK call overwrites the diffuse that GL_FRONT
    // set above, and leaves the ambient alone.
    glMaterialiv(GL_BACK, GL_DIFFUSE, ones);  // whole numbers: 1 is 1.0
    EXPECT_EQ(state().material.diffuse[0], fixed_one);
    EXPECT_EQ(state().material.diffuse[2], -fixed_one);
    EXPECT_EQ(state().material.ambient[0], 16384);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, rgba);
    EXPECT_EQ(state().material.specular[3], fixed_one);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);

    // Rows depend on their order. The shininess column is the value left after the call, so a
    // refused or ignored row repeats the one before it. 0x800001 is 128.0 plus one unit, which
    // shows that the limit is exact.
    const struct {
        const char* what;
        void (*call)();
        unsigned error;
        fixed shininess;
    } cases[] = {
        {"128 accepted", [] { glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128); }, GL_NO_ERROR, 128 * fixed_one},
        {"129 refused", [] { glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 129); }, GL_INVALID_VALUE, 128 * fixed_one},
        {"no lower bound", [] { glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, -3); }, GL_NO_ERROR, -3 * fixed_one},
        {"vector form", [] { const fixed v[4] = {fixed_half, 0, 0, 0}; glMaterialxv(GL_FRONT_AND_BACK, GL_SHININESS, v); }, GL_NO_ERROR, fixed_half},
        {"vector too big", [] { const fixed v[4] = {0x800001, 0, 0, 0}; glMaterialxv(GL_FRONT_AND_BACK, GL_SHININESS, v); }, GL_INVALID_VALUE, fixed_half},
        {"scalar needs shininess", [] { glMaterialx(GL_FRONT_AND_BACK, GL_AMBIENT, 0); }, GL_INVALID_ENUM, fixed_half},
        {"bad face", [] { glMaterialf(453, GL_SHININESS, 1); }, GL_INVALID_ENUM, fixed_half},
        {"bad face, vector", [] { const float v[4] = {}; glMaterialfv(449, GL_DIFFUSE, v); }, GL_INVALID_ENUM, fixed_half},
        {"emission ignored", [] { const float v[4] = {}; glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, v); }, GL_NO_ERROR, fixed_half},
        {"colour indexes ignored", [] { const float v[4] = {}; glMaterialfv(GL_FRONT_AND_BACK, GL_COLOR_INDEXES, v); }, GL_NO_ERROR, fixed_half},
        {"position refused", [] { const float v[4] = {}; glMaterialfv(GL_FRONT_AND_BACK, GL_POSITION, v); }, GL_INVALID_ENUM, fixed_half},
    };
    for (const auto& c : cases) {
        c.call();
        // glGetError also clears the error, so each row starts with none pending.
        EXPECT_EQ(glGetError(), c.error) << c.what;
        EXPECT_EQ(state().material.shininess, c.shininess) << c.what;
    }
    EXPECT_EQ(state().material.diffuse[0], fixed_one);  // untouched by the ignored and refused calls
}

TEST_F(Lighting, LightSetterArguments) {
    const float v[4] = {1, 2, 3, 1};
    // The vector setters check the light and want the GL_LIGHTn enum, not a bare index. The scalar
    // form accepts light 99 without an error for a parameter it ignores.
    const struct {
        const char* what;
        void (*call)();
        unsigned error;
    } cases[] = {
        {"light 6", [] { const float p[4] = {}; glLightfv(6, GL_POSITION, p); }, GL_INVALID_ENUM},
        {"light 1", [] { const float p[4] = {}; glLightfv(1, GL_POSITION, p); }, GL_INVALID_ENUM},
        {"colour ignored", [] { const float p[4] = {}; glLightfv(GL_LIGHT0, GL_DIFFUSE, p); }, GL_NO_ERROR},
        {"spot ignored", [] { const int p[4] = {}; glLightiv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, p); }, GL_NO_ERROR},
        {"shininess refused", [] { const float p[4] = {}; glLightfv(GL_LIGHT0, GL_SHININESS, p); }, GL_INVALID_ENUM},
        {"both colours refused", [] { const float p[4] = {}; glLightfv(GL_LIGHT0, GL_AMBIENT_AND_DIFFUSE, p); }, GL_INVALID_ENUM},
        {"scalar spot cut-off", [] { glLighti(GL_LIGHT0, GL_SPOT_CUTOFF, 0); }, GL_INVALID_ENUM},
        {"scalar spot exponent", [] { glLighti(GL_LIGHT0, GL_SPOT_EXPONENT, 0); }, GL_NO_ERROR},
        {"scalar, any light", [] { glLightf(99, GL_SPOT_DIRECTION, 1.0f); }, GL_NO_ERROR},
        {"scalar position", [] { glLightx(GL_LIGHT0, GL_POSITION, 0); }, GL_INVALID_ENUM},
    };
    // A non-zero position comes first because the rows pass zeros: a call that wrongly stored its
    // argument would change x from 1.0 to 0.
    glLightfv(GL_LIGHT0, GL_POSITION, v);
    const vec4x_t before = state().light_pos[0];
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(glGetError(), c.error) << c.what;
        EXPECT_EQ(state().light_pos[0].x, before.x) << c.what;
    }
}

TEST_F(Lighting, LightModel) {
    const int max_red[4] = {INT_MAX, 0, 0, 0};
    // INT_MAX >> 15 is 65535, one unit short of 1.0.
    glLightModeliv(GL_LIGHT_MODEL_AMBIENT, max_red);  // >> 15, unlike glMaterialiv
    EXPECT_EQ(state().light_model_ambient[0], 0xFFFF);
    const float amb[4] = {0.03f, 0.03f, 0.03f, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
    // 0.03 · 65536 is 1966.08, truncated to 1966.
    EXPECT_EQ(state().light_model_ambient[1], 1966);

    // The viewer flag carries over from row to row. Rows that must clear it follow a row that set
    // it, so a call that did nothing would be noticed.
    const struct {
        const char* what;
        void (*call)();
        unsigned error;
        bool local_viewer;
    } cases[] = {
        {"local viewer on", [] { glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 5); }, GL_NO_ERROR, true},
        {"0.5 truncates to 0", [] { glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 0.5f); }, GL_NO_ERROR, false},
        {"vector form", [] { const int v[4] = {1}; glLightModeliv(GL_LIGHT_MODEL_LOCAL_VIEWER, v); }, GL_NO_ERROR, true},
        {"float vector, NaN is 0", [] { const float v[4] = {std::nanf("")}; glLightModelfv(GL_LIGHT_MODEL_LOCAL_VIEWER, v); }, GL_NO_ERROR, false},
        {"two-sided ignored", [] { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 7); }, GL_NO_ERROR, false},
        {"colour control, single", [] { glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR); }, GL_NO_ERROR, false},
        {"colour control, separate", [] { glLightModelf(GL_LIGHT_MODEL_COLOR_CONTROL, float(GL_SEPARATE_SPECULAR_COLOR)); }, GL_NO_ERROR, false},
        {"colour control, other value", [] { glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR + 1); }, GL_INVALID_ENUM, false},
        {"scalar ambient", [] { glLightModelf(GL_LIGHT_MODEL_AMBIENT, 1.0f); }, GL_INVALID_ENUM, false},
        {"unknown", [] { glLightModeli(40, 0); }, GL_INVALID_ENUM, false},
    };
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(glGetError(), c.error) << c.what;
        // The flag is read back through glIsEnabled, which reports 1 even though the value set was
        // 5.
        EXPECT_EQ(glIsEnabled(GL_LIGHT_MODEL_LOCAL_VIEWER), c.local_viewer ? 1 : 0) << c.what;
    }
    // The refused scalar call passed 1.0, which would have shown here as 65536.
    EXPECT_EQ(state().light_model_ambient[1], 1966);
}

}  // namespace

namespace {

// Each lane set's lighting (what its per-pixel lit spans run) must give, lane by lane, exactly
// the one-at-a-time result, for every combination of light kinds, viewer and specular, from
// normals not yet normalised (zero and very long ones too) or already unit, and points at the
// eye (a local viewer's direction of zero length); with specular channels that differ and with
// equal ones (whose share the lanes compute once), capped or not.
TEST_F(Lighting, LaneSetsLightAsOneAtATime) {
    // Despite its name, directional_far has w = 1; it becomes directional through the matrix
    // loaded below.
    const float positional[4] = {1.5f, 2.0f, 0.5f, 1}, directional_far[4] = {-3, 1, 2, 1};
    glLightfv(GL_LIGHT1, GL_POSITION, positional);
    // A modelview whose last row is zero stores w = 0: a directional light other than the default.
    const float no_w[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    glLoadMatrixf(no_w);
    glLightfv(GL_LIGHT3, GL_POSITION, directional_far);
    glLoadIdentity();
    // Without this check, a stored w other than 0 would quietly leave the non-default directional
    // light out of the comparison.
    ASSERT_EQ(state().light_pos[3].w, 0);
    const float ambient[4] = {0.05f, -0.1f, 0.2f, 0.5f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    material(GL_DIFFUSE, 0x9000, 0x4000, -0x1000, 0xC000);
    uint32_t seed = 7;
    // A fixed seed makes failures repeatable. After the shift the value fits in 24 bits and is
    // never negative, so the remainder lies in 0 to range − 1.
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return fixed(int32_t(seed >> 8) % range);
    };
    // The bits of config choose the case: 1 and 2 switch lights 1 and 3, 4 the local viewer, 16
    // equal specular channels, and 8 the specular strength. Light 0 stays on throughout.
    for (int config = 0; config < 32; ++config) {
        (config & 1) ? glEnable(GL_LIGHT1) : glDisable(GL_LIGHT1);
        (config & 2) ? glEnable(GL_LIGHT3) : glDisable(GL_LIGHT3);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, config & 4);
        if (config & 16) {
            // 3.0 exceeds the per-light cap, while 0xA000 (0.625) stays below it.
            const fixed grey = (config & 8) ? 3 * fixed_one : 0xA000;
            material(GL_SPECULAR, grey, grey, grey, fixed_one);
        } else {
            // Without bit 8 red is 0, which switches the highlight off although green and blue are
            // not zero.
            material(GL_SPECULAR, (config & 8) ? fixed_one : 0, fixed_half, 0x3000, fixed_one);
        }
        // The exponent goes up in steps of 3.5, from 0 to 52.5, so whole and fractional powers
        // both occur.
        glMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, fixed((config % 16) * 0x38000));
        shade_setup_t setup;
        // The setup is prepared again after the state changes, since both the lanes and the
        // reference take their lighting from it alone.
        gl_shade_prepare(*fglCurrentContext(), &setup);
        for (int round = 0; round < 50; ++round) {
            fixed p[3][8], n[3][8];
            for (int q = 0; q < 8; ++q) {
                p[0][q] = next(8 * fixed_one) - 4 * fixed_one;
                p[1][q] = next(8 * fixed_one);
                p[2][q] = next(8 * fixed_one) - 9 * fixed_one;
                for (int c = 0; c < 3; ++c) n[c][q] = round % 2 ? next(4000 * fixed_one) - 2000 * fixed_one
                                                                : next(2 * fixed_one) - fixed_one;
            }
            // The first two rounds plant special lanes among ordinary ones: lane 1 repeats lane
            // 0's point, lane 5 has a zero normal and lane 6 lies at the eye. A special case in
            // one lane must not disturb its neighbours.
            if (round < 2) {
                for (int c = 0; c < 3; ++c) p[c][1] = p[c][0], n[c][5] = 0, p[c][6] = 0;
            }
            for (const bool normalise : {true, false}) {
                for (const LaneSet set : lane_sets_here()) {
                    fixed lit[4][8];
                    // Arrays are indexed by component first and lane second, in the inputs as in
                    // the result.
                    lane_paths(set)->shade8(setup, p, n, normalise, lit);
                    for (int q = 0; q < 8; ++q) {
                        vec4x_t normal = {n[0][q], n[1][q], n[2][q], 0};
                        // gl_shade_eval gets a finished normal, so the reference normalises
                        // beforehand what shade8 normalises itself.
                        if (normalise) normal = vm_normalized(normal);
                        const vec4x_t one = gl_shade_eval(setup, {p[0][q], p[1][q], p[2][q], fixed_one}, normal);
                        const fixed expected[4] = {one.x, one.y, one.z, one.w};
                        for (int c = 0; c < 4; ++c)
                            ASSERT_EQ(lit[c][q], expected[c]) << lane_set_name(set) << " config " << config << " round "
                                                              << round << " lane " << q << " channel " << c;
                    }
                }
            }
        }
    }
}

// The lanes' normalisation is vm_normalize3's on every input: extremes, powers of two, random
// magnitudes, and zero vectors (which stay zero).
TEST(LaneNormalisation, MatchesOneAtATime) {
    std::vector<fixed> c = {0, 1, -1, 255, 256, -256, fixed_one, -fixed_one, 3 * fixed_one, INT32_MAX, INT32_MIN, 12345};
    uint32_t seed = 99;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The cast comes before the shift, so negative values keep their sign while shifts of 0 to
        // 16 bits spread the magnitudes.
        c.push_back(fixed(seed) >> (seed % 17));
    }
    const size_t n = c.size();
    for (const LaneSet set : lane_sets_here()) {
        // k counts through all pairs of x and y, in groups of eight. The list has 312 values, so
        // 312² = 97344 divides evenly and no pair is left over.
        for (size_t i = 0; i + 7 < n * n; i += 8) {
            fixed x[8], y[8], z[8], ex[8], ey[8], ez[8];
            for (size_t l = 0; l < 8; ++l) {
                const size_t k = i + l;
                // Example: k = 313 gives x = c[1], y = c[1] and z = c[2191 % 312] = c[7], that is
                // (1, 1, −1.0). The factor 7 keeps z from simply following x.
                x[l] = c[k % n], y[l] = c[(k / n) % n], z[l] = (l == 3 && k % 5 == 0) ? 0 : c[(k * 7) % n];
                // Every eleventh vector is zero, so zero lanes turn up in changing positions
                // beside ordinary ones.
                if (k % 11 == 0) x[l] = y[l] = z[l] = 0;
                // The copies are taken after the zeros are planted and before either
                // normalisation, because both work in place.
                ex[l] = x[l], ey[l] = y[l], ez[l] = z[l];
                vm_normalize3(ex[l], ey[l], ez[l]);
            }
            lane_paths(set)->normalize8(x, y, z);
            for (int l = 0; l < 8; ++l) {
                // The number printed is k, from which the failing input can be rebuilt.
                ASSERT_EQ(x[l], ex[l]) << lane_set_name(set) << " " << i + size_t(l);
                ASSERT_EQ(y[l], ey[l]) << lane_set_name(set) << " " << i + size_t(l);
                ASSERT_EQ(z[l], ez[l]) << lane_set_name(set) << " " << i + size_t(l);
            }
        }
    }
}

}  // namespace
