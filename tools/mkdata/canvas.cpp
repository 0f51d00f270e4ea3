// canvas.cpp — drawing primitives, tileable noise and quantisation for the generated pictures.
#include "tools/mkdata/canvas.h"

#include <algorithm>
#include <cmath>

namespace mk {

uint64_t Random::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float Random::uniform() { return float(next() >> 40) / float(1u << 24); }

namespace {

uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Dot product of the corner's pseudo-random unit gradient with the offset to the point.
float corner(int ix, int iy, int period, uint32_t seed, float dx, float dy) {
    const int wx = ((ix % period) + period) % period;
    const int wy = ((iy % period) + period) % period;
    const float angle = float(hash3(uint32_t(wx), uint32_t(wy), seed) & 0xFFFF) *
                        (6.2831853f / 65536.0f);
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

uint8_t to8(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

}  // namespace

float tile_noise(float x, float y, int period, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float dx = x - fx, dy = y - fy;
    const float n00 = corner(ix, iy, period, seed, dx, dy);
    const float n10 = corner(ix + 1, iy, period, seed, dx - 1, dy);
    const float n01 = corner(ix, iy + 1, period, seed, dx, dy - 1);
    const float n11 = corner(ix + 1, iy + 1, period, seed, dx - 1, dy - 1);
    const float u = fade(dx), v = fade(dy);
    const float top = n00 + (n10 - n00) * u;
    const float bottom = n01 + (n11 - n01) * u;
    return (top + (bottom - top) * v) * 1.41421356f;
}

float tile_fbm(float x, float y, int period, int octaves, uint32_t seed) {
    float sum = 0, weight = 1, scale = 1;
    for (int o = 0; o < octaves; ++o) {
        // Frequency and lattice period double together, so every octave repeats in `period` units.
        sum += tile_noise(x * scale, y * scale, period * int(scale), seed + uint32_t(o)) * weight;
        weight *= 0.5f;
        scale *= 2;
    }
    return sum;
}

void fill_vertical(Canvas& c, Rgb top, Rgb bottom) {
    for (int y = 0; y < c.height; ++y) {
        const Rgb row = lerp(top, bottom, c.height > 1 ? float(y) / float(c.height - 1) : 0.0f);
        for (int x = 0; x < c.width; ++x) c.at(x, y) = row;
    }
}

void add_radial_glow(Canvas& c, float cx, float cy, float radius, Rgb colour) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const float d = std::hypot(float(x) - cx, float(y) - cy) / radius;
            if (d < 1) c.at(x, y) = c.at(x, y) + colour * ((1 - d) * (1 - d));
        }
}

void paint(Canvas& c, const Mask& m, int x, int y, Rgb colour, float opacity) {
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i) {
            const int px = x + i, py = y + j;
            if (px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
            const float a = m.at(i, j) * opacity;
            if (a > 0) c.at(px, py) = lerp(c.at(px, py), colour, a);
        }
}

void add_light(Canvas& c, const Mask& m, int x, int y, Rgb colour) {
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i) {
            const int px = x + i, py = y + j;
            if (px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
            c.at(px, py) = c.at(px, py) + colour * m.at(i, j);
        }
}

void paint_gradient(Canvas& c, const Mask& m, int x, int y, Rgb top, Rgb bottom) {
    for (int j = 0; j < m.height; ++j) {
        const Rgb colour = lerp(top, bottom, m.height > 1 ? float(j) / float(m.height - 1) : 0.0f);
        for (int i = 0; i < m.width; ++i) {
            const int px = x + i, py = y + j;
            if (px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
            const float a = m.at(i, j);
            if (a > 0) c.at(px, py) = lerp(c.at(px, py), colour, a);
        }
    }
}

Mask disc_mask(float radius) {
    const int size = int(std::ceil(radius * 2)) + 2;
    Mask m(size, size);
    const float centre = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(float(x) + 0.5f - centre, float(y) + 0.5f - centre);
            m.at(x, y) = clamp01(radius - d + 0.5f);
        }
    return m;
}

Mask rect_mask(int w, int h) {
    Mask m(w, h);
    std::fill(m.a.begin(), m.a.end(), 1.0f);
    return m;
}

Mask dilate(const Mask& m, int radius) {
    Mask out(m.width + 2 * radius, m.height + 2 * radius);
    // The pen's offsets with their edge weights, computed once.
    struct Tap { int dx, dy; float w; };
    std::vector<Tap> taps;
    for (int dy = -radius - 1; dy <= radius + 1; ++dy)
        for (int dx = -radius - 1; dx <= radius + 1; ++dx) {
            const float w = clamp01(float(radius) + 0.5f - std::hypot(float(dx), float(dy)));
            if (w > 0) taps.push_back({dx, dy, w});
        }
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float best = 0;
            for (const Tap& t : taps) {
                const float v = m.get(x - radius + t.dx, y - radius + t.dy) * t.w;
                if (v > best) best = v;
            }
            out.at(x, y) = best;
        }
    return out;
}

namespace {

// One box pass along rows (horizontal) or columns, a running sum over 2r+1 samples.
void box_pass(Mask& m, int r, bool horizontal) {
    const int lines = horizontal ? m.height : m.width;
    const int len = horizontal ? m.width : m.height;
    std::vector<float> line(static_cast<size_t>(len));
    const float scale = 1.0f / float(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        auto ref = [&](int i) -> float& { return horizontal ? m.at(i, l) : m.at(l, i); };
        for (int i = 0; i < len; ++i) line[size_t(i)] = ref(i);
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            if (i >= 0 && i < len) sum += line[size_t(i)];
        for (int i = 0; i < len; ++i) {
            ref(i) = sum * scale;
            const int add = i + r + 1, drop = i - r;
            if (add < len) sum += line[size_t(add)];
            if (drop >= 0) sum -= line[size_t(drop)];
        }
    }
}

}  // namespace

Mask blur(const Mask& m, int radius, int pad) {
    Mask out(m.width + 2 * pad, m.height + 2 * pad);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) out.at(x + pad, y + pad) = m.at(x, y);
    for (int pass = 0; pass < 3; ++pass) {
        box_pass(out, radius, true);
        box_pass(out, radius, false);
    }
    return out;
}

Mask subtract(const Mask& a, const Mask& b, int bx, int by) {
    Mask out = a;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) *= 1 - b.get(x - bx, y - by);
    return out;
}

uint32_t pack(Rgb c) {
    return uint32_t(to8(c.r)) << 16 | uint32_t(to8(c.g)) << 8 | to8(c.b);
}

Picture to_picture(const Canvas& c) {
    Picture p{c.width, c.height, std::vector<uint32_t>(c.px.size())};
    std::transform(c.px.begin(), c.px.end(), p.pixels.begin(), pack);
    return p;
}

Picture to_keyed_picture(const Canvas& c, const Mask& solid, uint32_t key) {
    // The nearest colour to the key that is not the key: flip the low bit of its first
    // non-zero channel byte, e.g. (255, 0, 0) becomes (254, 0, 0).
    uint32_t near_key = key | 1;
    for (int shift = 0; shift < 24; shift += 8)
        if ((key >> shift) & 0xFF) {
            near_key = key ^ (1u << shift);
            break;
        }
    Picture p = to_picture(c);
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        if (solid.a[i] < 0.5f)
            p.pixels[i] = key;
        else if (p.pixels[i] == key)
            p.pixels[i] = near_key;
    }
    return p;
}

}  // namespace mk
