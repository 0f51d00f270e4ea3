// radial_blur.cpp — in-place smear of an image outward from a centre point.
#include "image/image.h"

#include <array>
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
    int32_t height;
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

// Source of a pixel nearer the centre than step: the centre itself, reached the long way
// round (dx * s * (1 / s)) exactly as the rule computes it.
inline size_t centre_source(const Blur& b, int32_t x, int32_t y) {
    const float dx = float(b.cx - x);
    const float dy = float(b.cy - y);
    const float d2 = dx * dx + dy * dy;
    const float s = std::sqrt(d2);
    const float is = 1.0f / s;
    const int32_t sx = int32_t(float(x) + dx * s * is + 0.5f);
    const int32_t sy = int32_t(float(y) + dy * s * is + 0.5f);
    return size_t(sy) * b.width + size_t(sx);
}

// v kept to 0..last; NaN gives 0. Written as selects so they become min/max instructions.
inline float keep_within(float v, float last) {
    v = v > 0.0f ? v : 0.0f;
    return v < last ? v : last;
}

// Columns are taken in chunks: first every source position of the chunk (independent
// float work without branches, which the compiler can vectorise), then the mixes in the
// required order, since a source is normally a pixel processed earlier in this call.
constexpr int32_t chunk = 128;

void row_span(const Blur& b, int32_t y, int32_t x0, int32_t count, int32_t x_step) {
    int32_t src_x[chunk], src_y[chunk];
    bool near[chunk];
    const float dy = float(b.cy - y);
    const float dy2 = dy * dy;
    const float step_dy = b.step * dy;  // the rule's step * dy * r, first product hoisted
    const float fy = float(y);
    const float last_x = float(b.width - 1), last_y = float(b.height - 1);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = x0 + i * x_step;
        const float dx = float(b.cx - x);
        const float d2 = dx * dx + dy2;
        const float r = approx_rsqrt(d2);
        const bool is_near = r > b.inv;
        // Far pixels' sources lie between the pixel and the centre, where the clamp changes
        // nothing; near ones (recomputed below) may be anywhere, even NaN, until clamped.
        src_x[i] = int32_t(keep_within(float(x) + b.step * dx * r + 0.5f, last_x));
        src_y[i] = int32_t(keep_within(fy + step_dy * r + 0.5f, last_y));
        near[i] = is_near;
    }
    uint32_t* row = b.pixels + size_t(y) * b.width;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = x0 + i * x_step;
        if (x == b.cx && y == b.cy) continue;  // the centre stays as it is
        const size_t source =
            near[i] ? centre_source(b, x, y) : size_t(src_y[i]) * b.width + size_t(src_x[i]);
        row[x] = 0xFF000000u | mix_bytes(row[x], b.pixels[source], b.wa, b.wb);  // color_mix, weight w
    }
}

// Rows y0, y0 + y_step, ... up to but excluding y_end; columns likewise. Rows outer, columns
// inner. The constants come by value: as locals they cannot alias the pixels being written.
void pass(const Blur b, int32_t y0, int32_t y_end, int32_t y_step, int32_t x0, int32_t x_end,
          int32_t x_step) {
    const int32_t columns = (x_end - x0) * x_step;
    for (int32_t y = y0; y != y_end; y += y_step) {
        for (int32_t done = 0; done < columns; done += chunk) {
            const int32_t count = columns - done < chunk ? columns - done : chunk;
            row_span(b, y, x0 + done * x_step, count, x_step);
        }
    }
}

// The arguments both forms of the blur take the same way: the centre clamped into the image,
// the weight alpha * 255 as an integer 0..255, the step with NaN taken as 0.
struct BlurArgs {
    int32_t width, height, cx, cy;
    uint32_t w;
    float step;
};

// False when there is nothing to blur (no pixels, an empty or oversized image).
bool blur_args(const Image* image, int cx, int cy, float alpha, float step, BlurArgs& out) {
    if (!image || !image->pixels) return false;
    const int32_t width = image->width, height = image->height;
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) return false;
    cx = cx < 0 ? 0 : (cx > width - 1 ? width - 1 : cx);
    cy = cy < 0 ? 0 : (cy > height - 1 ? height - 1 : cy);

    // Clamped while still a float, so NaN or huge weights cannot overflow the conversion;
    // for in-range weights this is the same as truncating first and clamping after.
    float wf = alpha * 255.0f;
    wf = wf >= 0.0f ? (wf <= 255.0f ? wf : 255.0f) : 0.0f;

    // A step of 0 makes every pixel its own source and a negative one sends every pixel to the
    // centre branch; both stay inside the image. NaN would poison the source point: take it as 0.
    if (std::isnan(step)) step = 0.0f;
    out = BlurArgs{width, height, cx, cy, uint32_t(wf), step};
    return true;
}

// The four passes both paths make, from the centre outward (rows outer, columns inner), so
// that each source pixel has already been processed in this call; the centre stays.
struct Pass {
    int32_t y0, y_end, y_step, x0, x_end, x_step;
};

std::array<Pass, 4> centre_out(const BlurArgs& a) {
    return {{{a.cy, -1, -1, a.cx, -1, -1},
             {a.cy + 1, a.height, 1, a.cx, -1, -1},
             {a.cy, -1, -1, a.cx + 1, a.width, 1},
             {a.cy + 1, a.height, 1, a.cx + 1, a.width, 1}}};
}

}  // namespace

void radial_blur(Image* image, int cx_in, int cy_in, float alpha, float step_in) {
    BlurArgs a{};
    if (!blur_args(image, cx_in, cy_in, alpha, step_in, a)) return;
    const Blur b{image->pixels, size_t(a.width), a.height, a.cx, a.cy, a.step, 1.0f / a.step, 255 - a.w, a.w};
    for (const Pass& p : centre_out(a)) pass(b, p.y0, p.y_end, p.y_step, p.x0, p.x_end, p.x_step);
}

namespace {

// One pixel of the rule: mixed with the pixel step nearer the centre (or the centre itself
// when it is nearer than step).
void blur_pixel(Image& image, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t w, float step) {
    const float dx = float(cx - x);
    const float dy = float(cy - y);
    const float d2 = dx * dx + dy * dy;
    const float r = approx_rsqrt(d2);
    float source_x, source_y;
    if (r > 1.0f / step) {
        const float s = std::sqrt(d2);
        source_x = float(x) + dx * s * (1.0f / s);
        source_y = float(y) + dy * s * (1.0f / s);
    } else {
        source_x = float(x) + step * dx * r;
        source_y = float(y) + step * dy * r;
    }
    // Positive steps keep the source between the pixel and the centre; the clamp only guards
    // degenerate steps, as the fast path does.
    const int32_t sx = int32_t(keep_within(source_x + 0.5f, float(image.width - 1)));
    const int32_t sy = int32_t(keep_within(source_y + 0.5f, float(image.height - 1)));
    uint32_t& pixel = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
    const uint32_t source = image.pixels[size_t(sy) * size_t(image.width) + size_t(sx)];
    pixel = color_mix(pixel, source, int(w));
}

}  // namespace

void radial_blur_reference(Image* image, int cx_in, int cy_in, float alpha, float step_in) {
    BlurArgs a{};
    if (!blur_args(image, cx_in, cy_in, alpha, step_in, a)) return;
    for (const Pass& p : centre_out(a))
        for (int32_t y = p.y0; y != p.y_end; y += p.y_step)
            for (int32_t x = p.x0; x != p.x_end; x += p.x_step)
                if (x != a.cx || y != a.cy) blur_pixel(*image, x, y, a.cx, a.cy, a.w, a.step);
}
