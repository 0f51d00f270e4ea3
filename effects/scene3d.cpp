// scene3d.cpp — checked texture and overlay loading, scene copy and overlay of the 3D parts.
#include "effects/scene3d.h"

#include <cstring>
#include <string>
#include <utility>

#include "gl/gl.h"
#include "diag/diagnostics.h"
#include "image/image.h"
#include "image/picture.h"

namespace scene3d {

bool refuse(const DiagnosticSink& diagnostics, const char* part, const char* path, int32_t w, int32_t h,
            const char* need) {
    diagnostics(Diagnostic{Severity::error, Stream::err, path, 0,
                           std::string(part) + ": " + path + " is " + std::to_string(w) + "x" + std::to_string(h) +
                               " pixels; needs " + need});
    return false;
}

namespace {

bool power_of_two(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// A texture the rasterizer can sample: power-of-two sides (it wraps texel addresses by
// masking) that the renderer takes; false after a report otherwise.
bool texture_size_ok(const DiagnosticSink& diagnostics, const char* part, const char* path, int32_t w, int32_t h) {
    if (!power_of_two(w) || !power_of_two(h))
        return refuse(diagnostics, part, path, w, h, "power-of-two width and height");
    // A larger one would be dropped by the renderer, and the surface drawn untextured.
    if (w > FGL_MAX_TEXTURE_SIDE || h > FGL_MAX_TEXTURE_SIDE) {
        const std::string limit = std::to_string(FGL_MAX_TEXTURE_SIDE);
        return refuse(diagnostics, part, path, w, h,
                      ("at most " + limit + "x" + limit + ", the renderer's largest texture").c_str());
    }
    return true;
}

}  // namespace

bool load_texture(const DiagnosticSink& diagnostics, const char* part, const char* path, unsigned* name) {
    int32_t w = 0, h = 0;
    // The size from the header first: a wrong one is refused before any pixel is read.
    if (!load_ppm_size(path, &w, &h, diagnostics) || !texture_size_ok(diagnostics, part, path, w, h)) return false;
    const std::optional<Picture> picture = read_picture(path, diagnostics);
    if (!picture) return false;
    w = picture->width;
    h = picture->height;
    if (!texture_size_ok(diagnostics, part, path, w, h)) return false;  // changed since its header was read
    glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    // The renderer copies the texels: the picture can go.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture->pixels.data());
    return true;
}

Picture load_overlay(const DiagnosticSink& diagnostics, const char* part, const char* path) {
    int32_t w = 0, h = 0;
    // The size from the header first: a wrong one is refused before any pixel is read.
    if (!load_ppm_size(path, &w, &h, diagnostics)) return {};
    if (w != frame_w || h != frame_h) {
        refuse(diagnostics, part, path, w, h, "640x480");
        return {};
    }
    std::optional<Picture> picture = read_picture(path, diagnostics);
    if (!picture) return {};
    // Changed since its header was read: still exactly the frame's size, or refused.
    if (picture->width != frame_w || picture->height != frame_h) {
        refuse(diagnostics, part, path, picture->width, picture->height, "640x480");
        return {};
    }
    return std::move(*picture);
}

void set_up_buffers() { glViewport(0, 0, scene_w, scene_h); }

void begin_frame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, float(scene_w) / float(scene_h), 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glDepthMask(1);
    for (const unsigned mode : {GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_NORMALS, GL_PHONG,
                                GL_BLEND, GL_NORMALIZE})
        glDisable(mode);
}

void begin_lit_frame() {
    constexpr float amb[4] = {0.03f, 0.03f, 0.03f, 0.0f};
    begin_frame();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
    glClearColor(amb[0], amb[1], amb[2], 0);
    glClear(GL_DEPTH_BUFFER_BIT);  // 301 clears colour and depth
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 3.5f, 6, 0, 1, 0, 0, 1, 0);
}

void copy_scene(uint32_t* frame) {
    const uint32_t* scene = fglGetFrameBuffer();
    if (!scene || !frame) return;
    std::memcpy(frame + scene_row * frame_w, scene, sizeof(uint32_t) * scene_w * scene_h);
}

void lay_overlay(uint32_t* frame, const Picture& overlay) {
    lay_overlay(frame, overlay.empty() ? nullptr : overlay.pixels.data());
}

void lay_overlay(uint32_t* __restrict frame, const uint32_t* __restrict overlay) {
    if (!frame || !overlay) return;
    // A select by mask over every pixel, so that the loop vectorises with every compiler (as
    // a conditional, WebAssembly's compiler made it a branch per pixel).
    for (int k = 0; k < frame_w * frame_h; ++k) {
        const uint32_t o = overlay[k];
        const uint32_t keep = 0u - uint32_t(o == overlay_key);  // all ones where the frame shows
        frame[k] = (frame[k] & keep) | (o & ~keep);
    }
}

}  // namespace scene3d
