// p_glow.cpp — the "glow" part: the built-in mesh tumbling with a sphere-mapped reflection above
// a normal-mapped, per-pixel lit copper floor, framed by a colour-keyed overlay.
#include "effects/p_glow.h"

#include <cmath>
#include <vector>

#include "effects/glow_mesh.h"
#include "effects/scene3d.h"
#include "gl/gl.h"

namespace {

constexpr float white[4] = {1, 1, 1, 1};
constexpr unsigned face = GL_FRONT_AND_BACK;  // the one material
constexpr float floor_shininess = 40, object_shininess = 50;

// The mesh and its placement do not depend on time: every corner is converted once. Each
// position is 0.02 v + offset in double, rounded to single precision, then converted.
std::vector<GlowPart::Corner> convert_corners() {
    using namespace glow_mesh;
    std::vector<GlowPart::Corner> out(corner_count);
    for (int k = 0; k < corner_count; ++k) {
        const Vec3f n = normals[k];
        const Vec3f v = vertices[triangles[k / 3][k % 3]];
        out[size_t(k)] = {float_to_fixed(n.x),
                          float_to_fixed(n.y),
                          float_to_fixed(n.z),
                          float_to_fixed(float(0.02 * v.x + 1.321617)),
                          float_to_fixed(float(0.02 * v.y - 0.888939)),
                          float_to_fixed(float(0.02 * v.z + 0.668628))};
    }
    return out;
}

}  // namespace

void GlowPart::draw_floor(const float (&colour)[4]) const {
    glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, colour);
    glMaterialfv(face, GL_SPECULAR, white);
    glMaterialf(face, GL_SHININESS, floor_shininess);
    glEnable(GL_PHONG);
    glEnable(GL_TEXTURE_NORMALS);  // the normal map supplies the per-pixel normals
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, normal_map_);
    glBegin(GL_QUADS);
    glNormal3x(0, fixed_one, 0);
    constexpr fixed x35 = 0x38000, z27 = 0x2B333, z2 = 2 * fixed_one;
    glTexCoord3x(fixed_one, 0, 0);
    glVertex3x(x35, 0, -z2);
    glTexCoord3x(fixed_one, fixed_one, 0);
    glVertex3x(x35, 0, z27);
    glTexCoord3x(0, fixed_one, 0);
    glVertex3x(-x35, 0, z27);
    glTexCoord3x(0, 0, 0);
    glVertex3x(-x35, 0, -z2);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_NORMALS);
    glDisable(GL_PHONG);
    glEnable(GL_SMOOTH);
}

void GlowPart::draw_object(float a, float height) const {
    glPushMatrix();
    glTranslatef(0, height, 0);
    glRotatef(a, 1, 0, 0);
    glRotatef(a, 0, 1, 0);
    glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, white);
    glMaterialfv(face, GL_SPECULAR, white);
    glMaterialf(face, GL_SHININESS, object_shininess);
    // Unlit, with the reflection map addressed by sphere-map coordinates.
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, reflection_);
    glDisable(GL_LIGHTING);
    glBegin(GL_TRIANGLES);
    glColor4x(fixed_one, fixed_one, fixed_one, fixed_one);
    for (const Corner& c : corners_) {
        glNormal3x(c.nx, c.ny, c.nz);
        glVertex3x(c.x, c.y, c.z);
    }
    glEnd();
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glPopMatrix();
}

float glow_angle(uint32_t time, double rate) { return float(time * rate); }

namespace {

enum Value : size_t { tumble, height, orbit, lamp, red, green, blue };

}  // namespace

const PartValueTable& GlowPart::values() const {
    static const PartValueTable table = {
        {"tumble", 0.05f, "how fast the mesh tumbles, in degrees per ms"},
        {"height", 1.5f, "how high the mesh floats above the floor"},
        {"orbit", 5.0f, "the radius of the lamp's circle"},
        {"lamp", 2.5f, "the lamp's mean height (it bobs 1 above and below)"},
        {"red", 0.76f, "the floor's red (0 to 1; copper by default)"},
        {"green", 0.36f, "the floor's green (0 to 1)"},
        {"blue", 0.16f, "the floor's blue (0 to 1)"},
    };
    return table;
}


bool GlowPart::init(const DiagnosticSink& diagnostics, const LoadProgress&) {
    scene3d::set_up_buffers();
    if (!scene3d::load_texture(diagnostics, "glow", "data/norm.ppm", &normal_map_)) return false;
    if (!scene3d::load_texture(diagnostics, "glow", "data/refgold.ppm", &reflection_)) return false;
    overlay_ = scene3d::load_overlay(diagnostics, "glow", "data/norm_over.ppm");  // replaces an earlier one
    if (overlay_.empty()) return false;
    corners_ = convert_corners();  // now rather than during the first frame
    for (const float shininess : {floor_shininess, object_shininess}) fglPrepareShininess(shininess);
    return true;
}

void GlowPart::run(FrameTarget& target, uint32_t time, int32_t) {
    scene3d::begin_lit_frame();

    // World coordinates: a circle of radius 5 around (0, -1) bobbing between 1.5 and 3.5 (by default).
    const double radius = value(target, orbit), mean = value(target, lamp);
    const float light[4] = {float(radius * std::cos(time * 0.001)), float(mean + std::sin(time * 0.002)),
                            float(radius * std::sin(time * 0.001) - 1), 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);

    const float floor_colour[4] = {value(target, red), value(target, green), value(target, blue), 1.0f};
    draw_floor(floor_colour);
    draw_object(glow_angle(time, exact_value(value(target, tumble), 0.05)), value(target, height));

    scene3d::copy_scene(target.cfb);
    scene3d::lay_overlay(target.cfb, overlay_);
}
