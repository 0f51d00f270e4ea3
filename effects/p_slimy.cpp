// p_slimy.cpp — the "slimy" part: a textured cube over a turning tiled floor, smeared through a
// ring of past pictures.
#include "effects/p_slimy.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "diag/diagnostics.h"
#include "effects/scene3d.h"
#include "gl/gl.h"
#include "image/image.h"
#include "image/picture.h"

namespace {

constexpr int xres = scene3d::frame_w, yres = scene3d::frame_h;
constexpr int vp_x = scene3d::scene_w, vp_y = scene3d::scene_h;
constexpr int slime_vp_x = vp_x / 2, slime_vp_y = vp_y;  // the cube's window: 320 x 360
constexpr int voffset = scene3d::scene_row * xres;       // first scene pixel in the frame
constexpr int window_x = (xres - slime_vp_x) / 2;        // first column of the cube's window
constexpr unsigned face = GL_FRONT_AND_BACK;             // the one material
constexpr float cube_shininess = 20;

constexpr size_t ring_pixels = size_t(slime_vp_x) * slime_vp_y;  // one ring picture

// A banner: frame-wide and at most max_rows rows, checked from the header before any pixel is
// read and again as read (the file may change in between). Nothing, after the message, when not.
std::optional<Picture> read_banner(const DiagnosticSink& diagnostics, const char* path, int32_t max_rows,
                                   const char* need) {
    int32_t w = 0, h = 0;
    if (!load_ppm_size(path, &w, &h, diagnostics)) return std::nullopt;
    std::optional<Picture> picture;
    if (w == xres && h <= max_rows) {
        picture = read_picture(path, diagnostics);
        if (!picture) return std::nullopt;
        w = picture->width;
        h = picture->height;
    }
    if (w != xres || h > max_rows) {
        scene3d::refuse(diagnostics, "slimy", path, w, h, need);
        return std::nullopt;
    }
    return picture;
}

enum Value : size_t { spin, tilt, turn, distance, ambient };

void draw_floor(float t9, float spin_rate, float distance, unsigned floor_tex) {
    glLoadIdentity();
    glTranslatef(0, -1, -distance);
    glRotatef(float(t9 * double(spin_rate)), 0, 1, 0);  // time / 36 degrees by default
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, floor_tex);
    constexpr float grey[4] = {0.8f, 0.8f, 0.8f, 1};
    constexpr float none[4] = {0, 0, 0, 0};
    glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, grey);
    glMaterialfv(face, GL_SPECULAR, none);
    glBegin(GL_QUADS);
    glColor4x(0xCCCC, 0xCCCC, 0xCCCC, fixed_one);
    constexpr float tile_u = 3.0f;
    constexpr double tile_v = 6.0;
    // 8 x 8 quads over [-2.25, 2.25]; every value here is a multiple of 1/64, exact in float.
    for (int i = 0; i < 8; ++i) {
        const double e = i / 8.0, e1 = e + 1 / 8.0;
        const fixed t0 = fixed((1 - e) * tile_v * 65536), t1 = fixed((1 - e1) * tile_v * 65536);
        const fixed z0 = float_to_fixed(float((0.5 - e) * 4.5)),
                    z1 = float_to_fixed(float((0.5 - e1) * 4.5));
        for (int j = 0; j < 8; ++j) {
            const float a = j / 8.0f, a1 = a + 1 / 8.0f;
            const fixed s0 = fixed(a * tile_u * 65536.0f), s1 = fixed(a1 * tile_u * 65536.0f);
            const fixed x0 = float_to_fixed((a - 0.5f) * 4.5f),
                        x1 = float_to_fixed((a1 - 0.5f) * 4.5f);
            glTexCoord3x(s0, t0, 0);
            glVertex3x(x0, 0, z0);
            glTexCoord3x(s0, t1, 0);
            glVertex3x(x0, 0, z1);
            glTexCoord3x(s1, t1, 0);
            glVertex3x(x1, 0, z1);
            glTexCoord3x(s1, t0, 0);
            glVertex3x(x1, 0, z0);
        }
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}

// The unit cube's faces: normal, then (s, t) and position of each corner, in 16.16.
struct CubeFace {
    fixed normal[3];
    fixed corner[4][5];  // s, t, x, y, z
};
constexpr fixed o = fixed_one, h = fixed_half;
constexpr CubeFace cube[6] = {
    {{0, 0, o}, {{0, 0, h, -h, h}, {o, 0, -h, -h, h}, {o, o, -h, h, h}, {0, o, h, h, h}}},
    {{-o, 0, 0}, {{0, 0, -h, -h, h}, {o, 0, -h, -h, -h}, {o, o, -h, h, -h}, {0, o, -h, h, h}}},
    {{0, 0, -o}, {{0, o, -h, h, -h}, {0, 0, -h, -h, -h}, {o, 0, h, -h, -h}, {o, o, h, h, -h}}},
    {{o, 0, 0}, {{0, o, h, h, -h}, {0, 0, h, -h, -h}, {o, 0, h, -h, h}, {o, o, h, h, h}}},
    {{0, o, 0}, {{o, 0, h, h, h}, {0, 0, -h, h, h}, {0, o, -h, h, -h}, {o, o, h, h, -h}}},
    {{0, -o, 0}, {{o, 0, -h, -h, -h}, {o, o, -h, -h, h}, {0, o, h, -h, h}, {0, 0, h, -h, -h}}},
};

void draw_cube(float t9, float tilt, float turn, float distance, unsigned cube_tex) {
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, -distance);
    glRotatef(float(double(tilt) * std::cos(t9 * 0.006666666666666667)), 1, 0, 0);
    glRotatef(float(double(turn) * std::cos(t9 * 0.005) + std::sin(t9 * 0.01)), 0, 1, 0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, cube_tex);
    constexpr float full[4] = {1, 1, 1, 1};
    glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, full);
    glMaterialfv(face, GL_SPECULAR, full);
    glMaterialf(face, GL_SHININESS, cube_shininess);
    glBegin(GL_QUADS);
    for (const CubeFace& f : cube) {
        glNormal3x(f.normal[0], f.normal[1], f.normal[2]);
        glColor4x(fixed_one, 0, 0, fixed_one);
        for (const auto& c : f.corner) {
            glTexCoord3x(c[0], c[1], 0);
            glVertex3x(c[2], c[3], c[4]);
        }
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

}  // namespace

bool SlimyPart::allocate_ring(const DiagnosticSink& diagnostics, const LoadProgress& progress) {
    for (auto& frame : frames_) {
        if (progress.stopping()) return true;  // the start-up is abandoned: the ring is never drawn
        // A repeated initialisation starts again from an empty ring without reallocating.
        if (!frame) {
            frame.reset(static_cast<uint32_t*>(std::calloc(ring_pixels, sizeof(uint32_t))));
            if (!frame) {
                const int err = errno;  // calloc's reason, before anything else can change it
                diagnostics(Diagnostic{Severity::error, Stream::err, "", 0,
                                       std::string("malloc failure: ") + std::strerror(err)});
                return false;
            }
        }
        // Written now, so the system maps the pages during start-up rather than while the
        // part's first 110 frames fill the ring.
        std::memset(frame.get(), 0, sizeof(uint32_t) * ring_pixels);
    }
    current_ = 0;
    return true;
}

// Title and footer must be frame-wide and leave the 360 scene rows between them.
bool SlimyPart::load_banners(const DiagnosticSink& diagnostics) {
    logo_ = Picture{};
    foot_ = Picture{};
    const int32_t spare = yres - vp_y;
    char need[96];
    std::snprintf(need, sizeof need, "width %d and at most %d rows", xres, spare);
    std::optional<Picture> title = read_banner(diagnostics, "data/title.ppm", spare, need);
    if (!title) return false;
    const int32_t rows_left = spare - title->height;
    std::snprintf(need, sizeof need, "width %d and at most %d rows (%d-row title, %d-row scene)", xres,
                  rows_left, title->height, vp_y);
    logo_ = std::move(*title);  // as before: the title stays when only the footer fails
    std::optional<Picture> footer = read_banner(diagnostics, "data/foot.ppm", rows_left, need);
    if (!footer) return false;
    foot_ = std::move(*footer);
    return true;
}

// Keeps the cube's window of this frame in the ring and shows each pair of rows from its own
// past picture; zero pixels (nothing drawn) let the floor show through.
void SlimyPart::smear(uint32_t* frame, const uint32_t* scene) {
    uint32_t* store = frames_[size_t(current_)].get();
    for (int r = 0; r < slime_vp_y; ++r)
        std::memcpy(store + r * slime_vp_x, scene + r * vp_x + window_x, sizeof(uint32_t) * slime_vp_x);
    for (int r = 0; r < slime_vp_y; ++r) {
        const uint32_t* __restrict src = frames_[size_t(slime_slot(current_, r))].get() + r * slime_vp_x;
        uint32_t* __restrict dst = frame + voffset + window_x + r * xres;
        // A select by mask, so that the loop vectorises with every compiler (as a conditional,
        // WebAssembly's compiler made it a branch per pixel).
        for (int q = 0; q < slime_vp_x; ++q) {
            const uint32_t keep = 0u - uint32_t(src[q] == 0);  // all ones where nothing was drawn
            dst[q] = (dst[q] & keep) | (src[q] & ~keep);
        }
    }
    current_ = (current_ + 1) % slime_ring;
}

bool SlimyPart::init(const DiagnosticSink& diagnostics, const LoadProgress& progress) {
    diagnostics(Diagnostic{Severity::note, Stream::out, "", 0,
                           "allocating: " + std::to_string((slime_vp_x * vp_y * 440) / 1048576) +
                               " mb for slime buffers"});
    if (!allocate_ring(diagnostics, progress)) return false;
    scene3d::set_up_buffers();
    fglPrepareShininess(cube_shininess);
    if (!scene3d::load_texture(diagnostics, "slimy", "data/overlap.ppm", &floor_tex_)) return false;
    if (!scene3d::load_texture(diagnostics, "slimy", "data/marble.ppm", &cube_tex_)) return false;
    return load_banners(diagnostics);
}

const PartValueTable& SlimyPart::values() const {
    static const PartValueTable table = {
        {"spin", 0.25f, "how fast the floor turns, in degrees per 9 ms"},
        {"tilt", 45.0f, "how far in degrees the cube tilts forward and back"},
        {"turn", 90.0f, "how far in degrees the cube turns left and right"},
        {"distance", 3.5f, "how far the cube and the floor are from the eye (larger: smaller)"},
        {"ambient", 0.3f, "the light on the cube's faces turned away from the lamp (0 to 1)"},
    };
    return table;
}

void SlimyPart::run(FrameTarget& target, uint32_t time, int32_t) {
    const float a = value(target, ambient);
    const float amb[4] = {a, a, a, 0};
    constexpr float lpos[4] = {-100, 100, 100, 1};
    const float t9 = float(time * 0.1111111111111111);  // time / 9

    scene3d::begin_frame();
    glClearColor(0, 0, 0, 0);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_FLAT);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, lpos);  // identity modelview: an eye-space position
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
    glClear(GL_COLOR_BUFFER_BIT);  // 300 clears colour and depth

    const float away = value(target, distance);
    draw_floor(t9, value(target, spin), away, floor_tex_);
    scene3d::copy_scene(target.cfb);
    draw_cube(t9, value(target, tilt), value(target, turn), away, cube_tex_);

    const uint32_t* scene = fglGetFrameBuffer();
    if (scene && frames_[size_t(current_)]) smear(target.cfb, scene);

    // Title over the top rows, footer over the bottom rows (sizes checked at initialisation).
    if (!logo_.empty()) std::memcpy(target.cfb, logo_.pixels.data(), sizeof(uint32_t) * logo_.pixels.size());
    if (!foot_.empty())
        std::memcpy(target.cfb + (yres - foot_.height) * xres, foot_.pixels.data(),
                    sizeof(uint32_t) * foot_.pixels.size());
}

void SlimyPart::forget() {
    for (const auto& frame : frames_)
        if (frame) std::memset(frame.get(), 0, sizeof(uint32_t) * ring_pixels);
    current_ = 0;
}
