// p_amiga.cpp — the "amiga" part: a textured ball bouncing over a glossy floor, with its
// reflection, drawn by the renderer and framed by a colour-keyed overlay.
#include "effects/p_amiga.h"

#include <cmath>

#include "effects/scene3d.h"
#include "gl/gl.h"

namespace {

constexpr float white[4] = {1, 1, 1, 1};
constexpr float black[4] = {0, 0, 0, 0};
constexpr float mirror_color[4] = {0.2f, 0.4f, 0.7f, 1.0f};
constexpr float sph_diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr float light_origin[4] = {0, 0, 0, 1};
constexpr unsigned face = GL_FRONT_AND_BACK;  // the one material
constexpr float ball_shininess = 50, floor_shininess = 30;

constexpr double pi = 3.141592653589793;

// Rounded to single precision first, then the renderer's float rule (product in single
// precision, truncated).
fixed to_fixed(double v) { return float_to_fixed(float(v)); }

constexpr int bands = 10, segments = 20;
static_assert(AmigaPart::ball_vertex_count == bands * segments * 4, "four corners per quad");

using BallVertex = AmigaPart::BallVertex;
using BallTable = std::array<BallVertex, AmigaPart::ball_vertex_count>;

// The reflection's colour: the ball's diffuse colour seen through the floor's.
constexpr float sph_mir_col[4] = {sph_diffuse[0] * mirror_color[0], sph_diffuse[1] * mirror_color[1],
                                  sph_diffuse[2] * mirror_color[2], sph_diffuse[3] * mirror_color[3]};

// 10 latitude bands of 20 quads, each quad's corners in drawing order. Band and segment
// values advance in single precision, the angles are rounded to single precision.
BallTable build_ball() {
    BallTable table{};
    int n = 0;
    float p = 0.0f, q = 0.1f;
    for (int band = 0; band < bands; ++band) {
        const float phi_p = float(pi * p), phi_q = float(pi * q);
        const double yp = std::cos(double(phi_p)), yq = std::cos(double(phi_q));
        const double rp = std::sin(double(phi_p)), rq = std::sin(double(phi_q));
        float a = 0.0f, a1 = 0.05f;
        for (int seg = 0; seg < segments; ++seg) {
            const float th0 = float(2 * pi * a), th1 = float(2 * pi * a1);
            const double c0 = std::cos(double(th0)), s0 = std::sin(double(th0));
            const double c1 = std::cos(double(th1)), s1 = std::sin(double(th1));
            const auto put = [&](float s, float t, double x, double y, double z) {
                table[n++] = {to_fixed(s), to_fixed(t), to_fixed(x), to_fixed(y), to_fixed(z)};
            };
            put(a, q, c0 * rq, yq, s0 * rq);
            put(a1, q, c1 * rq, yq, s1 * rq);
            put(a1, p, c1 * rp, yp, s1 * rp);
            put(a, p, c0 * rp, yp, s0 * rp);
            a += 0.05f;
            a1 += 0.05f;
        }
        p += 0.1f;
        q += 0.1f;
    }
    return table;
}

void place_light(float x, float y, float z) {
    glPushMatrix();
    glTranslatef(x, y, z);
    glLightfv(GL_LIGHT0, GL_POSITION, light_origin);
    glPopMatrix();
}

}  // namespace

void AmigaPart::draw_ball(uint32_t time, const BallPose& pose, double spin, bool mirrored) const {
    float y = pose.y;
    if (mirrored) {
        y = -y;
        glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, sph_mir_col);
        glMaterialfv(face, GL_SPECULAR, black);
        // The shininess stays at the floor's 30.
    } else {
        glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, sph_diffuse);
        glMaterialfv(face, GL_SPECULAR, white);
        glMaterialf(face, GL_SHININESS, ball_shininess);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(pose.x, y, pose.z);
    glScalef(1, pose.s, 1);
    glRotatef(float(time * spin), 0, 1, 0);                 // time / 14 degrees by default
    glRotatef(float(time * 0.06666666666666667), 0, 0, 1);  // time / 15 degrees
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBegin(GL_QUADS);
    glColor4x(fixed_one, fixed_one, fixed_one, fixed_one);
    for (const BallVertex& v : ball_) {
        glTexCoord3x(v.s, v.t, 0);
        glNormal3x(v.x, v.y, v.z);  // on a unit sphere the normal is the position
        glVertex3x(v.x, v.y, v.z);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

BallPose ball_pose(uint32_t time, const BallBounce& bounce) {
    const float t = float(time * 0.001);
    BallPose pose;
    pose.x = float(2 * std::cos(0.4 * t));
    pose.z = float(std::sin(0.8 * t));
    pose.y = float(bounce.height * std::fabs(std::sin(2 * double(t))) + bounce.lift);
    const float p = float(std::fmod(2 * double(t), pi));  // 0 at each lowest point
    if (p <= 1.570796326794897)
        pose.k = float(0.5 * std::cos(2 * double(p)) + 0.5);
    else if (p <= 2.945243112740431)
        pose.k = 0.0f;
    else
        pose.k = float(2 * (2.945243112740431 - p));
    pose.s = float(1 - bounce.squash * pose.k * std::sin(9.42477796076938 * p));
    return pose;
}

bool AmigaPart::init(const DiagnosticSink& diagnostics, const LoadProgress&) {
    scene3d::set_up_buffers();
    if (!scene3d::load_texture(diagnostics, "amiga", "data/amiga.ppm", &texture_)) return false;
    overlay_ = scene3d::load_overlay(diagnostics, "amiga", "data/phong.ppm");  // replaces an earlier one
    if (overlay_.empty()) return false;
    // What the first frame would otherwise compute: the ball's corners, the specular powers.
    ball_ = build_ball();
    for (const float shininess : {ball_shininess, floor_shininess}) fglPrepareShininess(shininess);
    return true;
}

namespace {

enum Value : size_t { height, lift, squash, spin, orbit };
constexpr double spin_default = 0.07142857142857142;  // degrees per ms: a turn in 5.04 s

}  // namespace

const PartValueTable& AmigaPart::values() const {
    static const BallBounce d;
    static const PartValueTable table = {
        {"height", float(d.height), "how high the ball bounces: its centre's rise from the lowest point"},
        {"lift", float(d.lift), "the height of the ball's centre at the lowest point of a bounce"},
        {"squash", float(d.squash), "how much the ball flattens when it lands (0: not at all)"},
        {"spin", float(spin_default), "how fast the ball turns about its upright axis, in degrees per ms"},
        {"orbit", 4.0f, "the radius of the lamp's circle around the ball"},
    };
    return table;
}

void AmigaPart::run(FrameTarget& target, uint32_t time, int32_t) {
    scene3d::begin_lit_frame();
    const BallBounce bounce{exact_value(value(target, height), 1.6), exact_value(value(target, lift), 0.7),
                            exact_value(value(target, squash), 0.25)};
    const BallPose pose = ball_pose(time, bounce);
    const double turn = exact_value(value(target, spin), spin_default);

    // The light circles at radius 4 (the orbit) and bobs between heights 1 and 3.
    const double radius = value(target, orbit);
    const float lx = float(radius * std::cos(time * 0.001));
    const float ly = float(2 + std::sin(time * 0.002));
    const float lz = float(radius * std::sin(time * 0.001));
    place_light(lx, ly, lz);

    // Floor, lit per pixel.
    glEnable(GL_PHONG);
    glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, mirror_color);
    glMaterialfv(face, GL_SPECULAR, white);
    glMaterialf(face, GL_SHININESS, floor_shininess);
    glBegin(GL_QUADS);
    glNormal3x(0, fixed_one, 0);
    constexpr fixed x5 = 5 * fixed_one, z27 = 0x2B333, z3 = 3 * fixed_one;
    glVertex3x(x5, 0, -z3);
    glVertex3x(x5, 0, z27);
    glVertex3x(-x5, 0, z27);
    glVertex3x(-x5, 0, -z3);
    glEnd();
    glDisable(GL_PHONG);
    glEnable(GL_SMOOTH);

    // Reflection: the light mirrored below the floor, painted over the floor without depth test.
    place_light(lx, -ly, lz);
    glDisable(GL_DEPTH_TEST);
    draw_ball(time, pose, turn, true);
    glEnable(GL_DEPTH_TEST);

    place_light(lx, ly, lz);
    glEnable(GL_PHONG);
    draw_ball(time, pose, turn, false);
    glDisable(GL_PHONG);
    glEnable(GL_SMOOTH);

    scene3d::copy_scene(target.cfb);
    scene3d::lay_overlay(target.cfb, overlay_);
}
