// test_scene.cpp — whole-pipeline checks: a lit, textured quad worked out by hand, golden
// frames of demo-like scenes for every shading path, and hostile input that must neither
// crash nor touch memory outside the buffers (run under the sanitizers too).
#include <cmath>
#include <limits>
#include <vector>

#include "tests/gl/gl_fixture.h"
#include "tests/gl/scenes.h"
#include "tests/support/test_support.h"

namespace {

// With both matrices left at identity, the quad's corners at ±1 fill the 8 × 8 viewport exactly,
// so each pixel can be predicted. The light sits at its default position, and the test varies
// brightness purely through the vertex normals.
TEST(Scene, LitTexturedQuadByHand) {
    const FreshContext context;
    glViewport(0, 0, 8, 8);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float white[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    // 2 × 2 texels, one per quadrant of the quad.
    const std::vector<uint32_t> texels = {0xFFFF8040u, 0x8020FF10u, 0xFF0000FFu, 0x40C0C0C0u};
    // No bind call follows, so the test counts on make_texture leaving the new texture bound.
    scenes::make_texture(2, 2, texels);
    glEnable(GL_TEXTURE_2D);

    // The left edge faces the light (lit 1.0), the right edge is side-on (lit 0): the red,
    // green and blue ramp steps by −8192 per pixel, giving 255, 223, 191, ... 31. Texture
    // coordinates step by 1/8, so u = x / 4 and v = y / 4.
    glBegin(GL_QUADS);
    glNormal3x(0, 0, fixed_one);
    glTexCoord3x(0, 0, 0);
    glVertex3x(-fixed_one, fixed_one, fixed_half);
    glNormal3x(fixed_one, 0, 0);
    glTexCoord3x(fixed_one, 0, 0);
    glVertex3x(fixed_one, fixed_one, fixed_half);
    // This corner sets no normal and inherits (1, 0, 0) from the one before, because the current
    // normal persists between vertices. Both right corners are therefore unlit, and the next
    // corner has to set its normal back to face the light.
    glTexCoord3x(fixed_one, fixed_one, 0);
    glVertex3x(fixed_one, -fixed_one, fixed_half);
    glNormal3x(0, 0, fixed_one);
    glTexCoord3x(0, fixed_one, 0);
    glVertex3x(-fixed_one, -fixed_one, fixed_half);
    glEnd();

    // Each channel is texel × colour >> 8, so even full brightness loses one step: 255 × 255 >> 8
    // = 254 (FE). At x = 1 the ramp is 223, and texel FF8040 gives DE, 6F, 37. Alpha does not
    // follow the ramp: it stays at 255 before the texel is applied, so 80 becomes 7F along the
    // whole right half.
    const uint32_t top[8] = {0xFEFE7F3F, 0xFEDE6F37, 0xFEBE5F2F, 0xFE9E4F27,
                             0x7F0F7E07, 0x7F0B5E05, 0x7F073E03, 0x7F031E01};
    const uint32_t bottom[8] = {0xFE0000FE, 0xFE0000DE, 0xFE0000BE, 0xFE00009E,
                                0x3F5F5F5F, 0x3F474747, 0x3F2F2F2F, 0x3F171717};
    const uint32_t* frame = fglGetFrameBuffer();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(frame[y * 8 + x], (y < 4 ? top : bottom)[x]) << "pixel " << x << "," << y;
    // Index 63 is the last pixel, 7 × 8 + 7. The vertex z of one half must arrive in the depth
    // buffer unchanged, not remapped to 0.75 as a −1..1 to 0..1 depth range would make it.
    EXPECT_EQ(state().framebuffer.depth[63], fixed_half);
}

// Shared starting state for the golden scenes: camera placed, dim ambient light, lighting and
// light 0 on. A test changes what it needs, draws, and ends with check. GoogleTest builds a new
// fixture object for each test, so state left enabled at the end of one scene does not reach the
// next.
class Golden : public ::testing::Test {
protected:
    // The viewport, the camera and the image handed to the comparison all take their size from
    // these two, so they must change together, and the stored golden frames with them.
    static constexpr int kW = 320, kH = 180;
    void SetUp() override {
        glViewport(0, 0, kW, kH);
        const float amb[4] = {0.03f, 0.03f, 0.03f, 0};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
        glClearColor(0.03f, 0.03f, 0.03f, 0);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        scenes::camera(kW, kH);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    }
    // Call this after the last draw: it compares the frame buffer as it stands at that moment with
    // the golden frame called name.
    static void check(const char* name) {
        zt::expect_golden(Image{kW, kH, fglGetFrameBuffer()}, name);
    }
    // The w of 1 makes this a positional light. GL transforms the position by the modelview matrix
    // current at the call, so call it after the camera is set and outside any object's push and
    // pop, or the light moves with that object.
    static void light_at(float x, float y, float z) {
        const float p[4] = {x, y, z, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, p);
    }
    static void material(unsigned pname, float r, float g, float b, float a) {
        const float v[4] = {r, g, b, a};
        glMaterialfv(GL_FRONT_AND_BACK, pname, v);
    }

private:
    // As a member it is constructed before SetUp runs, so the GL calls there already have a
    // context.
    FreshContext context_;
};

// Per-pixel specular floor, a per-vertex lit mirror ball drawn without depth test, and a
// per-pixel lit textured ball.
TEST_F(Golden, FloorAndBalls) {
    const unsigned ball = scenes::make_texture(64, 32, scenes::checker(64, 8, 0xFFE00000u, 0xFFF0F0F0u));
    light_at(3, 2.5f, 1);
    glEnable(GL_PHONG);
    material(GL_AMBIENT_AND_DIFFUSE, 0.2f, 0.4f, 0.7f, 1);
    material(GL_SPECULAR, 1, 1, 1, 1);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30);
    scenes::floor_quad(-5, 5, -3, 2.7);
    glDisable(GL_PHONG);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, ball);
    // The mirror ball's colour is the floor's times the real ball's 0.8: 0.2, 0.4, 0.7 become
    // 0.16, 0.32, 0.56. Its centre at y = −1.2 is the real ball's 1.2 reflected in the plane y =
    // 0.
    material(GL_AMBIENT_AND_DIFFUSE, 0.16f, 0.32f, 0.56f, 1);
    // Material state persists, so without this the ball would keep the floor's white highlight.
    material(GL_SPECULAR, 0, 0, 0, 0);
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    glTranslatef(1.5f, -1.2f, 0.3f);
    glRotatef(40, 0, 1, 0);
    glColor4x(fixed_one, fixed_one, fixed_one, fixed_one);
    scenes::sphere();
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);

    glEnable(GL_PHONG);
    material(GL_AMBIENT_AND_DIFFUSE, 0.8f, 0.8f, 0.8f, 1);
    material(GL_SPECULAR, 1, 1, 1, 1);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50);
    glPushMatrix();
    glTranslatef(1.5f, 1.2f, 0.3f);
    // GL applies the last matrix call to the vertices first: the ball is turned, then squashed to
    // 0.8 of its height, then moved. Swapping the scale and the rotation would squash it along a
    // different axis of the ball whenever the rotation axis is not y.
    glScalef(1, 0.8f, 1);
    glRotatef(40, 0, 1, 0);
    scenes::sphere();
    glPopMatrix();
    check("gl_floor_and_balls");
}

// A normal-mapped per-pixel lit floor and a sphere-mapped, unlit torus.
TEST_F(Golden, NormalMapAndSphereMap) {
    const unsigned bumps = scenes::make_texture(64, 64, scenes::bump_map(64));
    const unsigned sky = scenes::make_texture(64, 64, scenes::checker(64, 16, 0xFF2040A0u, 0xFFFFE080u));
    light_at(4, 3, -1);
    material(GL_AMBIENT_AND_DIFFUSE, 0.76f, 0.36f, 0.16f, 1);
    material(GL_SPECULAR, 1, 1, 1, 1);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40);
    glEnable(GL_PHONG);
    glEnable(GL_TEXTURE_NORMALS);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, bumps);
    scenes::floor_quad(-3.5, 3.5, -2, 2.7);
    // Normal mapping has to be off before the torus is drawn, so that its texture is used as
    // colour and not as normals.
    glDisable(GL_TEXTURE_NORMALS);
    glDisable(GL_PHONG);

    glPushMatrix();
    glTranslatef(0, 1.5f, 0);
    glRotatef(30, 1, 0, 0);
    glRotatef(20, 0, 1, 0);
    // Sphere mapping works out s and t from the eye-space position and normal of each vertex. The
    // torus therefore still needs normals although lighting is switched off below, and its
    // rotation changes which part of the texture it reflects.
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glBindTexture(GL_TEXTURE_2D, sky);
    glDisable(GL_LIGHTING);
    glColor4x(fixed_one, fixed_one, fixed_one, fixed_one);
    scenes::torus(24, 12, 1.0, 0.4);
    glPopMatrix();
    check("gl_normal_map_and_sphere_map");
}

// A textured unlit floor and a flat-shaded, per-vertex lit, textured box with specular.
TEST_F(Golden, FlatBoxOnTiledFloor) {
    const unsigned tiles = scenes::make_texture(32, 32, scenes::checker(32, 4, 0xFF808080u, 0xFF4060C0u));
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tiles);
    glColor4x(0xCCCC, 0xCCCC, 0xCCCC, fixed_one);
    glBegin(GL_QUADS);
    // Sixteen unit tiles cover −2 to 2 in x and z; i = 1, j = 3 spans x 1 to 2 and z −1 to 0.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const double x0 = -2 + j, z0 = -2 + i;
            const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& c : corners) {
                // The coordinates run to 3 and 6 across one tile, so the texture must repeat:
                // three times along x and six along z.
                glTexCoord3x(c[0] * 3 * fixed_one, c[1] * 6 * fixed_one, 0);
                glVertex3x(scenes::fx(x0 + c[0]), 0, scenes::fx(z0 + c[1]));
            }
        }
    }
    glEnd();
    glEnable(GL_LIGHTING);
    light_at(-3, 4, 4);
    material(GL_AMBIENT_AND_DIFFUSE, 1, 1, 1, 1);
    material(GL_SPECULAR, 1, 1, 1, 1);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20);
    glPushMatrix();
    glTranslatef(0, 1.2f, 0);
    glRotatef(35, 1, 0, 0);
    glRotatef(50, 0, 1, 0);
    glScalef(1.5f, 1.5f, 1.5f);
    // The scale of 1.5 also changes the length of the transformed normals. Without renormalising,
    // the box would be lit at the wrong strength.
    glEnable(GL_NORMALIZE);
    // Per face: the normal, then four corners (x, y, z in half units) with their (s, t).
    const int faces[6][4][5] = {
        {{1, -1, 1, 0, 0}, {-1, -1, 1, 1, 0}, {-1, 1, 1, 1, 1}, {1, 1, 1, 0, 1}},
        {{-1, -1, 1, 0, 0}, {-1, -1, -1, 1, 0}, {-1, 1, -1, 1, 1}, {-1, 1, 1, 0, 1}},
        {{-1, 1, -1, 0, 1}, {-1, -1, -1, 0, 0}, {1, -1, -1, 1, 0}, {1, 1, -1, 1, 1}},
        {{1, 1, -1, 0, 1}, {1, -1, -1, 0, 0}, {1, -1, 1, 1, 0}, {1, 1, 1, 1, 1}},
        {{1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}, {-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}},
        {{-1, -1, -1, 1, 0}, {-1, -1, 1, 1, 1}, {1, -1, 1, 0, 1}, {1, -1, -1, 0, 0}},
    };
    // Row f here belongs to row f of faces, so reorder both together. The corners of all six faces
    // run clockwise seen from outside, which is GL's default back side; that matters if culling is
    // ever enabled for this scene.
    const int normals[6][3] = {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f) {
        glNormal3x(normals[f][0] * fixed_one, normals[f][1] * fixed_one, normals[f][2] * fixed_one);
        glColor4x(fixed_one, 0, 0, fixed_one);
        for (const auto& c : faces[f]) {
            glTexCoord3x(c[3] * fixed_one, c[4] * fixed_one, 0);
            glVertex3x(c[0] * fixed_half, c[1] * fixed_half, c[2] * fixed_half);
        }
    }
    glEnd();
    glPopMatrix();
    check("gl_flat_box_on_tiled_floor");
}

// Blending over a smooth quad, and points.
TEST_F(Golden, BlendingAndPoints) {
    glDisable(GL_LIGHTING);
    // Identity matrices replace the fixture's camera, so the coordinates below are used directly,
    // with −1 to 1 spanning the frame.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Rotating r, g and b between corners gives each quad a colour gradient. The third corner
    // ignores a and uses one half, so alpha varies across the quad too.
    const auto quad = [](fixed x0, fixed y0, fixed x1, fixed y1, fixed r, fixed g, fixed b, fixed a) {
        glBegin(GL_QUADS);
        glColor4x(r, g, b, a);
        glVertex3x(x0, y1, fixed_half);
        glColor4x(g, b, r, a);
        glVertex3x(x1, y1, fixed_half);
        glColor4x(b, r, g, fixed_half);
        glVertex3x(x1, y0, fixed_half);
        glColor4x(r, r, b, a);
        glVertex3x(x0, y0, fixed_half);
        glEnd();
    };
    quad(-fixed_one, -fixed_one, fixed_half, fixed_half, fixed_one, fixed_half, 0, fixed_one);
    // The blended quads share the base quad's depth of one half, and GL's default less-than test
    // would reject them as equal.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    const unsigned factors[][2] = {{GL_ONE, GL_ONE}, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                   {GL_DST_COLOR, GL_ZERO}, {GL_ONE_MINUS_DST_COLOR, GL_SRC_COLOR}};
    fixed offset = 0;
    for (const auto& f : factors) {
        glBlendFunc(f[0], f[1]);
        // Each pass moves the quad right and lowers its top by 0x2000, or 0.125, so strips of the
        // earlier blend results stay visible. The fourth pass, at offset 0.375, covers x −0.125 to
        // 0.875 and y −0.5 to 0.625.
        quad(-fixed_half + offset, -fixed_half, fixed_half + offset, fixed_one - offset, 0, fixed_one, 0x8000, 0xA000);
        offset += 0x2000;
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBegin(GL_POINTS);
    for (int i = 0; i < 40; ++i) {
        // Sizes cycle through 0, 1, 2, 3 and 4 pixels, so a zero-sized point is covered as well.
        glPointSizex(fixed(i % 5) * fixed_one);
        glColor4x(fixed_one, fixed(i * 1600), 0, fixed_one);
        // z climbs from −3000, just below zero, to 36000 at i = 39, passing the quads' 32768.
        // Green tops out at 62400, still under one.
        glVertex3x(fixed(i * 3000) - fixed_one, fixed_one - fixed(i * 2500), fixed(i * 1000) - 3000);
    }
    glEnd();
    check("gl_blending_and_points");
}

// Hostile input: extreme coordinates, tiny w, NaN and infinite floats, degenerate matrices,
// overfull primitives, odd texture sizes. Nothing may crash or touch memory outside the buffers.
TEST(Hostile, NothingCrashesOrEscapesTheBuffers) {
    const FreshContext context;
    glViewport(0, 0, 64, 48);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Ten values paired with each other give the 100 vertices per primitive counted below. They
    // include both ends of the 32-bit range and ±32767.0 in 16.16.
    const fixed extremes[] = {0, 1, -1, fixed_one, -fixed_one, INT32_MAX, INT32_MIN, 0x7FFF0000, -0x7FFF0000, 12345678};
    const std::vector<uint32_t> odd(3 * 5, 0xFF808080u);
    scenes::make_texture(3, 5, odd);
    const float bad_light[4] = {nan, inf, -inf, 0};
    glLightfv(GL_LIGHT1, GL_POSITION, bad_light);
    const float bad_spec[4] = {inf, inf, inf, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, bad_spec);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, -inf);

    // The low bits of round switch features: per-pixel shading in 1, 3 and 5, lighting in 2 and 3,
    // normal mapping in 4 and 5. Both matrices are reloaded each time so that one round's broken
    // matrix does not spoil the next.
    for (int round = 0; round < 6; ++round) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (round % 2) gluPerspective(45, 1.333f, 1, 100);
        // This multiplies onto the perspective set just above; an aspect of 0 and equal near and
        // far planes put zeros in the divisors.
        if (round == 3) gluPerspective(nan, 0, 1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (round == 2) glTranslatef(nan, inf, -inf);
        if (round == 4) glScalef(1e30f, -1e30f, 1e-30f);
        // Eye and target coincide and the up vector is zero, so there is no direction to
        // normalise.
        if (round == 5) gluLookAt(0, 0, 0, 0, 0, 0, 0, 0, 0);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_GEN_S);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_BLEND);
        // GL numbers the alpha factors consecutively, so adding or subtracting 0 to 2 still names
        // a valid factor. Round 1, for example, pairs GL_ONE_MINUS_SRC_ALPHA with GL_DST_ALPHA.
        glBlendFunc(GL_SRC_ALPHA + round % 3, GL_ONE_MINUS_DST_ALPHA - round % 3);
        (round & 1) ? glEnable(GL_PHONG) : glDisable(GL_PHONG);
        (round & 2) ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        (round & 4) ? glEnable(GL_TEXTURE_NORMALS) : glDisable(GL_TEXTURE_NORMALS);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
        glEnable(GL_NORMALIZE);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, round & 1);
        glPointSizex(round == 5 ? INT32_MAX : 3 * fixed_one);
        for (unsigned kind : {GL_POINTS, GL_TRIANGLES, GL_QUADS, GL_POLYGON, GL_LINE_LOOP}) {
            glBegin(kind);
            int n = 0;
            for (fixed a : extremes) {
                for (fixed b : extremes) {
                    // Plain −a would overflow for INT32_MIN, which is undefined behaviour and
                    // would trip the sanitizers in the test itself, hence fixed_neg.
                    glColor4x(a, b, fixed_neg(a), b);
                    glNormal3x(b, a, 0);
                    glTexCoord3x(a, b, a);
                    // The XOR is done on unsigned values and mixes both inputs into z: equal
                    // inputs give 0, while 1 and −1 give −2.
                    glVertex3x(a, b, fixed(uint32_t(a) ^ uint32_t(b)));
                    ++n;
                }
            }
            glEnd();
            EXPECT_EQ(n, 100);
        }
    }
    // Shrinks the target to a single pixel while the matrices and switches of round 5 are still in
    // force.
    glViewport(0, 0, 1, 1);
    glBegin(GL_TRIANGLES);
    glVertex3x(0, 0, 0);
    glVertex3x(fixed_one, 0, 0);
    glVertex3x(0, -fixed_one, 0);
    glEnd();
}

}  // namespace
