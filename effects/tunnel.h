// tunnel.h — the tunnel renderer: the view from inside an endless textured tube with fog.
//
// A TunnelView holds the settings of one view (rotation, shift, fog colour and distances,
// texture, replica count), the direction and sine tables and the fog table derived from the
// settings. draw renders a 640 x 480 frame and pixel one pixel of it; a read-only look at the settings
// is there for tests. The settings keep their values between calls; the direction and sine
// tables are built on first use (or by build_tables). One view is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "math/vector.h"

constexpr unsigned tunnel_width = 640;
constexpr unsigned tunnel_height = 480;
constexpr unsigned tunnel_pixels = tunnel_width * tunnel_height;
constexpr unsigned tunnel_tex_size = 512;  // texture is read as 512 x 512 with stride 512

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

// An index of exactly 1000 (a ray along the axis) has one more entry than the 1000 angles.
constexpr unsigned tunnel_sine_slots = 1001;

class TunnelView {
public:
    TunnelView();
    ~TunnelView();
    TunnelView(const TunnelView&) = delete;
    TunnelView& operator=(const TunnelView&) = delete;

    // Builds the direction and sine tables now (drawing builds them when needed).
    void build_tables();

    // Compute every n-th pixel, pack them at the start and repeat the block n times; 0 means 1.
    void set_replica(unsigned n);
    void set_fog_color(const Color& color);
    // Euler angles (r.x, r.y, 1): the tube's axis and the texture's u reference direction.
    void set_rotation(const Vector2& r);
    // Only the pointer is kept. Without a texture of at least 512 x 512 pixels the wall is black.
    void set_texture(const Image* img);
    void set_shift(float s);
    // Distances are divided by the amplitude in force when these are called.
    void set_fog_start(float d);
    void set_fog_end(float d);
    void set_fog_amp(float a);

    // Renders the current view into img's first 640 x 480 pixels, whatever its shape; a target
    // with fewer pixels is left untouched.
    void draw(Image& img);
    // The colour of pixel p = row * 640 + column (p below 307200).
    uint32_t pixel(unsigned p);
    // Sine of the angle between pixel p's ray and the tube's axis, as looked up in the table
    // (0 when the ray never meets the wall); the distance to the wall is its reciprocal.
    float sine(unsigned p);

    // The rule written pixel by pixel the way it reads, from the settings and the direction
    // and sine tables alone, without the derived fog table or the batched loops: slow, kept as
    // the statement of what pixel and draw compute; the tests hold the fast paths to it.
    uint32_t reference_pixel(unsigned p);
    void draw_reference(Image& img);

    const TunnelSettings& settings() const { return settings_; }

    struct Tables;  // the per-pixel view directions and the sine and distance tables

private:
    void derive();

    TunnelSettings settings_;
    std::unique_ptr<Tables> tables_;  // null until built
    // Derived from the settings before a frame, so the per-pixel path holds no fog arithmetic.
    bool derived_stale_ = true;
    std::array<int16_t, tunnel_sine_slots> fog_weight_{};  // pure fog, plain texel or the band weight 0..255
    bool view_valid_ = true;  // finite axes and a sane shift; otherwise every weight is fog
    const uint32_t* texels_ = nullptr;
};
