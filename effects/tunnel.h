// tunnel.h — the tunnel renderer: the view from inside an endless textured tube with fog.
//
// Offers the setters of the view (rotation, shift, fog colour and distances, texture,
// replica count), Tunnel to render a 640 x 480 frame, TunnelPixel for one pixel, and a
// read-only look at the settings for tests. All state is file-level, one instance, and
// single-threaded: nothing here may be called from two threads at once. The settings keep
// their values between calls; the direction and sine tables are built on first use.
#pragma once

#include <cstdint>

#include "image/image.h"
#include "math/vector.h"

constexpr unsigned tunnel_width = 640;
constexpr unsigned tunnel_height = 480;
constexpr unsigned tunnel_pixels = tunnel_width * tunnel_height;
constexpr unsigned tunnel_tex_size = 512;  // texture is read as 512 x 512 with stride 512

// Builds the direction and sine tables now (Tunnel and TunnelPixel build them when needed).
void InitTunnel();
// Compute every n-th pixel, pack them at the start and repeat the block n times; 0 means 1.
void TunnelReplica(unsigned n);
void TunnelFogColor(const Color& color);
// Euler angles (r.x, r.y, 1): the tube's axis and the texture's u reference direction.
void TunnelRot(const Vector2& r);
// Only the pointer is kept. Without a texture of at least 512 x 512 pixels the wall is black.
void TunnelTex(const Image* img);
void TunnelShift(float s);
// Distances are divided by the amplitude in force when these are called.
void TunnelFogStart(float d);
void TunnelFogEnd(float d);
void TunnelFogAmp(float a);

// Renders the current view into img's first 640 x 480 pixels, whatever its shape; a target
// with fewer pixels is left untouched.
void Tunnel(Image& img);
// The colour of pixel p = row * 640 + column (p below 307200).
uint32_t TunnelPixel(unsigned p);

// The rule written pixel by pixel the way it reads, from the settings and the direction and
// sine tables alone, without the derived fog table or the batched loops: slow, kept as the
// statement of what TunnelPixel and Tunnel compute; the tests hold the fast paths to it.
uint32_t tunnel_pixel_reference(unsigned p);
void tunnel_reference(Image& img);

// Cell coordinate of a scaled texture coordinate (u * 255 or v * 255): truncated toward
// zero, then wrapped to 0..511 (-1 gives 511).
inline uint32_t tunnel_tex_coord(float scaled) {
    return uint32_t(int64_t(scaled)) & (tunnel_tex_size - 1);
}

struct TunnelSettings {
    Vector2 rot;
    Vector3 dir;   // the tube's axis seen from the camera
    Vector3 diry;  // direction across the tube from which u is measured
    float shift = 0;
    const Image* tex = nullptr;
    Color fog_color;
    uint32_t replica = 1;
    float fog_start = 1.0f;
    float fog_end = 2.5f;
    float fog_amp = 1.0f;
    float inv_fog_start = 0;
    float inv_fog_end = 0;
};
const TunnelSettings& tunnel_settings();

// Sine of the angle between pixel p's ray and the tube's axis, as looked up in the table
// (0 when the ray never meets the wall); the distance to the wall is its reciprocal.
float TunnelSine(unsigned p);
