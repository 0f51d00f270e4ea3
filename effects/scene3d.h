// scene3d.h — what the three 3D parts (slimy, amiga, glow) share: checked picture loading into
// textures and overlays, the renderer's buffers and the modes every 3D frame starts from, the
// copy of the renderer's picture into the frame, the keyed overlay.
//
// Every loader refuses a picture whose size the part cannot use with one error naming the file
// and the size it needs (a console prints it on standard error), so no later frame reads past
// a picture. Single-threaded, like the renderer context it talks to; no state of its own.
#pragma once

#include <cstdint>

#include "diag/diagnostics.h"
#include "image/picture.h"

namespace scene3d {

constexpr int frame_w = 640, frame_h = 480;         // the frame the parts draw into
constexpr int scene_w = 640, scene_h = 360;         // the renderer's colour buffer
constexpr int scene_row = (frame_h - scene_h) / 2;  // first frame row of the scene: 60
// Overlay pixels of this value (pure red, fourth byte 0) let the scene show through.
constexpr uint32_t overlay_key = 0x00FF0000u;

// Creates a texture from a PPM whose sides are powers of two (the rasterizer wraps texel
// addresses by masking) of at most FGL_MAX_TEXTURE_SIDE (the renderer takes no larger one).
// Writes the new name to *name; false after a report to diagnostics otherwise.
bool load_texture(const DiagnosticSink& diagnostics, const char* part, const char* path, unsigned* name);

// Loads a full-frame (640 x 480) overlay; an empty picture after a report otherwise.
Picture load_overlay(const DiagnosticSink& diagnostics, const char* part, const char* path);

// Reports "<part>: <path> is <w>x<h> pixels; needs <need>" to diagnostics as an error about
// path; returns false.
bool refuse(const DiagnosticSink& diagnostics, const char* part, const char* path, int32_t w, int32_t h,
            const char* need);

// Gives the current renderer context the 640 x 360 colour and depth buffers the 3D parts draw
// in (their contents are lost). Each 3D part calls it while it initialises.
void set_up_buffers();

// The modes every 3D frame starts from, whatever the frame before it left: the shared
// projection (45 degrees, 640:360, depth 1 to 100), the modelview stack current and at
// identity, smooth shading, clear depth 1, depth writes on, and texturing, texture coordinate
// generation, normal maps, per-pixel lighting, blending and normalisation off.
void begin_frame();

// The opening of an amiga or glow frame: begin_frame, then depth test, lighting and light 0
// on, the shared light-model ambient (0.03, 0.03, 0.03, 0) also as the clear colour, colour
// and depth cleared, and the modelview set to the shared camera at (0, 3.5, 6) looking at
// (0, 1, 0).
void begin_lit_frame();

// Copies the renderer's 640 x 360 picture into frame rows 60..419. Does nothing when the
// renderer has no colour buffer (no viewport was ever set) or there is no frame target.
void copy_scene(uint32_t* frame);

// frame[k] = overlay[k] for every one of the 640 x 480 pixels not equal to overlay_key.
void lay_overlay(uint32_t* frame, const uint32_t* overlay);
// The same from a loaded overlay; an empty one lays nothing.
void lay_overlay(uint32_t* frame, const Picture& overlay);

}  // namespace scene3d
