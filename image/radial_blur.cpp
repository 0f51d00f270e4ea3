// radial_blur.cpp — in-place smear of an image outward from a centre point.
#include "image/image.h"

#include <cmath>
#include <cstring>  // memcpy for the float <-> bit pattern reinterpretation

namespace {

// Beyond 2^24 pixels per side single-precision coordinates are no longer exact, and the
// source point could round past the last column; such images are left alone.
constexpr int32_t max_side = 1 << 24;

// Per-call constants shared by every pixel.
struct Blur {
    uint32_t* pixels;
    size_t width;
    int32_t cx, cy;
    float step;
    float inv;    // 1 / step: pixels with 1/distance above it take the centre itself
    uint32_t wa;  // weight of the pixel itself (255 - w)
    uint32_t wb;  // weight of the nearer pixel (w)
};

// 1/sqrt(d2): the bit-level estimate followed by one Newton step, all in single precision.
inline float approx_rsqrt(float d2) {
    uint32_t bits;
    std::memcpy(&bits, &d2, sizeof bits);
    bits = 0x5F375A86u - (bits >> 1);
    float r0;
    std::memcpy(&r0, &bits, sizeof r0);
    return r0 * (1.5f - 0.5f * d2 * r0 * r0);
}

// color_mix with a fixed weight: red and blue travel together in one 32-bit lane pair,
// each product stays below 2^16 so the lanes never carry into each other.
inline uint32_t mix(uint32_t p, uint32_t s, uint32_t wa, uint32_t wb) {
    const uint32_t rb = ((p & 0xFF00FFu) * wa + (s & 0xFF00FFu) * wb) >> 8 & 0xFF00FFu;
    const uint32_t g = ((p & 0xFF00u) * wa + (s & 0xFF00u) * wb) >> 8 & 0xFF00u;
    return 0xFF000000u | rb | g;
}

// One pixel (never the centre): mix it with the pixel `step` nearer the centre.
inline void rb(const Blur& b, int32_t x, int32_t y) {
    const float dx = float(b.cx - x);
    const float dy = float(b.cy - y);
    const float d2 = dx * dx + dy * dy;
    const float r = approx_rsqrt(d2);
    float src_x, src_y;
    if (r > b.inv) {
        // Nearer than step: the centre itself, reached the long way round as the rule says.
        const float s = std::sqrt(d2);
        const float is = 1.0f / s;
        src_x = float(x) + dx * s * is;
        src_y = float(y) + dy * s * is;
    } else {
        src_x = float(x) + b.step * dx * r;
        src_y = float(y) + b.step * dy * r;
    }
    const int32_t sx = int32_t(src_x + 0.5f);
    const int32_t sy = int32_t(src_y + 0.5f);
    uint32_t& p = b.pixels[size_t(y) * b.width + size_t(x)];
    p = mix(p, b.pixels[size_t(sy) * b.width + size_t(sx)], b.wa, b.wb);
}

// Rows y0, y0 + y_step, ... up to but excluding y_end; columns likewise. Rows outer, columns
// inner. The constants come by value: as locals they cannot alias the pixels being written.
void pass(const Blur b, int32_t y0, int32_t y_end, int32_t y_step, int32_t x0, int32_t x_end,
          int32_t x_step) {
    for (int32_t y = y0; y != y_end; y += y_step) {
        for (int32_t x = x0; x != x_end; x += x_step) {
            if (x == b.cx && y == b.cy) continue;  // the centre stays as it is
            rb(b, x, y);
        }
    }
}

}  // namespace

void radial_blur(Image* image, int cx, int cy, float alpha, float step) {
    if (!image || !image->pixels) return;
    const int32_t width = image->width, height = image->height;
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) return;

    cx = cx < 0 ? 0 : (cx > width - 1 ? width - 1 : cx);
    cy = cy < 0 ? 0 : (cy > height - 1 ? height - 1 : cy);

    // Clamped while still a float, so NaN or huge weights cannot overflow the conversion;
    // for in-range weights this is the same as truncating first and clamping after.
    float wf = alpha * 255.0f;
    wf = wf >= 0.0f ? (wf <= 255.0f ? wf : 255.0f) : 0.0f;
    const uint32_t w = uint32_t(wf);

    // A step of 0 makes every pixel its own source and a negative one sends every pixel to the
    // centre branch; both stay inside the image. NaN would poison the source point: take it as 0.
    if (std::isnan(step)) step = 0.0f;

    const Blur b{image->pixels, size_t(width), cx, cy, step, 1.0f / step, 255 - w, w};
    // Centre outward, so each source pixel has already been processed in this call.
    pass(b, cy, -1, -1, cx, -1, -1);
    pass(b, cy + 1, height, 1, cx, -1, -1);
    pass(b, cy, -1, -1, cx + 1, width, 1);
    pass(b, cy + 1, height, 1, cx + 1, width, 1);
}
