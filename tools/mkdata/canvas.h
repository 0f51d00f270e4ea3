// canvas.h — float drawing surfaces for the generated pictures, and the quantisation to pixels.
//
// Offers: Rgb colours, a Canvas of Rgb, a Mask of coverage values (shapes and text), the
// drawing operations the pictures are built from, tileable noise, a small deterministic
// random generator, and the conversion to 0x00RRGGBB pixels with an exact colour key.
// Everything is deterministic (no clocks, no rand()) so the generator writes the same bytes
// on every run. Plain values only: safe to use from any thread, one canvas per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mk {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

constexpr Rgb rgb8(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb lerp(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

using std::size_t;

struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgb> px;

    Canvas(int w, int h, Rgb fill = {}) : width(w), height(h), px(size_t(w) * h, fill) {}
    Rgb& at(int x, int y) { return px[size_t(y) * width + x]; }
    const Rgb& at(int x, int y) const { return px[size_t(y) * width + x]; }
};

// Coverage 0..1 per pixel: glyphs, shapes, glows.
struct Mask {
    int width = 0, height = 0;
    std::vector<float> a;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), a(size_t(w) * h, 0.0f) {}
    float& at(int x, int y) { return a[size_t(y) * width + x]; }
    float at(int x, int y) const { return a[size_t(y) * width + x]; }
    // Zero outside the mask, so callers can sample neighbours without bounds checks.
    float get(int x, int y) const {
        return (x < 0 || y < 0 || x >= width || y >= height) ? 0.0f : at(x, y);
    }
};

// Pixels ready to be written: 0x00RRGGBB, as the PPM reader hands them back.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// splitmix64: a tiny, well-mixed generator with a fixed seed per picture.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next();
    float uniform();  // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

private:
    uint64_t state_;
};

// Gradient noise that repeats every `period` lattice cells in x and y, in about -1..1.
float tile_noise(float x, float y, int period, uint32_t seed);
// Sum of octaves of tile_noise, each twice the frequency and half the weight; the result
// repeats every `period` units (period must stay divisible by 2^(octaves-1)).
float tile_fbm(float x, float y, int period, int octaves, uint32_t seed);

// Drawing; all colour operations mix by coverage, clipped to the canvas.
void fill_vertical(Canvas& c, Rgb top, Rgb bottom);
void add_radial_glow(Canvas& c, float cx, float cy, float radius, Rgb colour);
void paint(Canvas& c, const Mask& m, int x, int y, Rgb colour, float opacity = 1.0f);
// Adds colour * coverage (light), for glows.
void add_light(Canvas& c, const Mask& m, int x, int y, Rgb colour);
// Paints a vertical colour ramp through the mask: top colour at row y, bottom at row y + height.
void paint_gradient(Canvas& c, const Mask& m, int x, int y, Rgb top, Rgb bottom);

// Shapes as masks with anti-aliased edges.
Mask disc_mask(float radius);
Mask rect_mask(int w, int h);
// A copy of m grown by radius pixels (a round pen), with a soft one-pixel edge.
Mask dilate(const Mask& m, int radius);
// A copy of m with `pad` empty pixels around it, blurred (three box passes, about Gaussian).
Mask blur(const Mask& m, int radius, int pad);
// Coverage of a outside b: the rim left when a glyph is taken out of its dilation.
Mask subtract(const Mask& a, const Mask& b, int bx, int by);

// Quantises to 8 bits per channel (rounded, clamped).
Picture to_picture(const Canvas& c);
// As to_picture, but pixels where `solid` is below 0.5 become exactly `key` (0x00RRGGBB), and
// solid pixels that would round to the key are nudged off it, so the key marks only the holes.
Picture to_keyed_picture(const Canvas& c, const Mask& solid, uint32_t key);
uint32_t pack(Rgb c);

}  // namespace mk
