// perlin.cpp — lattice gradient noise over constant tables filled from a seeded generator.
#include "effects/perlin.h"

#include <cmath>
#include <cstdint>

#include "math/feedback_rand.h"

namespace {

constexpr int table_size = 256;
constexpr int mask = 255;
constexpr double offset = 4096.0;
// Doubled tables plus two: sums such as b00 + bz1 reach 513 and stay in range.
constexpr int entries = table_size + table_size + 2;

// The permutation and the gradients, doubled so that sums of indices need no wrapping.
struct NoiseTables {
    int32_t p[entries];
    double g1[entries];
    double g2[entries][2];
    double g3[entries][3];
};

NoiseTables make_tables() {
    // rand()'s sequence as Debian's C library draws it unseeded, on every platform.
    FeedbackRand generator;
    // (rand() mod 512 - 256) / 256: a gradient component in [-1, 1).
    const auto random_component = [&generator] {
        return double(generator.next() % (table_size + table_size) - table_size) / table_size;
    };
    NoiseTables t{};
    for (int i = 0; i < table_size; ++i) {
        t.p[i] = i;
        t.g1[i] = random_component();
        for (double& c : t.g2[i]) c = random_component();
        normalize2(t.g2[i]);
        for (double& c : t.g3[i]) c = random_component();
        normalize3(t.g3[i]);
    }
    for (int i = table_size - 1; i > 0; --i) {
        const int k = generator.next() % table_size;
        const int32_t swap = t.p[i];
        t.p[i] = t.p[k];
        t.p[k] = swap;
    }
    for (int i = 0; i < table_size + 2; ++i) {
        t.p[table_size + i] = t.p[i];
        t.g1[table_size + i] = t.g1[i];
        t.g2[table_size + i][0] = t.g2[i][0];
        t.g2[table_size + i][1] = t.g2[i][1];
        for (int c = 0; c < 3; ++c) t.g3[table_size + i][c] = t.g3[i][c];
    }
    return t;
}

// Filled before main runs and never changed: any thread may read them at any time.
const NoiseTables tables = make_tables();
const auto& p = tables.p;
const auto& g1 = tables.g1;
const auto& g2 = tables.g2;
const auto& g3 = tables.g3;

// One coordinate's lattice cell: the two corner indices and the offsets from them.
struct Cell {
    int32_t b0, b1;
    double r0, r1;
};

// Out of int range (or NaN) the integer part is taken without the int conversion, which would
// be undefined; the wrapped cell index continues the in-range rule.
[[gnu::noinline]] Cell setup_far(double t) {
    const double whole = std::trunc(t);
    const int32_t b0 = std::isnan(whole) ? 0 : int32_t(std::fmod(whole, 256.0)) & mask;
    const double r0 = t - whole;
    return Cell{b0, (b0 + 1) & mask, r0, r0 - 1.0};
}

inline Cell setup(double a) {
    const double t = a + offset;
    if (!(std::fabs(t) < 2147483648.0)) return setup_far(t);
    const int32_t whole = int32_t(t);  // toward zero: the floor above the -4096 floor of inputs
    const double r0 = t - double(whole);
    const int32_t b0 = whole & mask;
    return Cell{b0, (b0 + 1) & mask, r0, r0 - 1.0};
}

inline double s_curve(double t) { return t * t * (3.0 - 2.0 * t); }
inline double lerp(double t, double a, double b) { return a + t * (b - a); }
inline double at2(const double q[2], double rx, double ry) { return rx * q[0] + ry * q[1]; }
inline double at3(const double q[3], double rx, double ry, double rz) {
    return rx * q[0] + ry * q[1] + rz * q[2];
}

}  // namespace

void normalize2(double v[2]) {
    const double sum = v[0] * v[0] + v[1] * v[1];
    if (sum == 0.0) return;  // a zero gradient stays zero instead of turning into NaN
    const double inv = 1.0 / std::sqrt(sum);
    v[0] *= inv;
    v[1] *= inv;
}

void normalize3(double v[3]) {
    const double sum = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (sum == 0.0) return;
    const double inv = 1.0 / std::sqrt(sum);
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
}

double noise1(double x) {
    const Cell cx = setup(x);
    const double sx = s_curve(cx.r0);
    const double u = cx.r0 * g1[p[cx.b0]];
    const double v = cx.r1 * g1[p[cx.b1]];
    return lerp(sx, u, v);
}

double noise2(const double vec[2]) {
    const Cell cx = setup(vec[0]), cy = setup(vec[1]);
    const int32_t i = p[cx.b0], j = p[cx.b1];
    const int32_t b00 = p[i + cy.b0], b10 = p[j + cy.b0];
    const int32_t b01 = p[i + cy.b1], b11 = p[j + cy.b1];
    const double sx = s_curve(cx.r0), sy = s_curve(cy.r0);
    const double a = lerp(sx, at2(g2[b00], cx.r0, cy.r0), at2(g2[b10], cx.r1, cy.r0));
    const double b = lerp(sx, at2(g2[b01], cx.r0, cy.r1), at2(g2[b11], cx.r1, cy.r1));
    return lerp(sy, a, b);
}

namespace {

// Straight-line code over table lookups: the eclipse part needs ~100 million of these.
inline double noise3_filled(const double vec[3]) {
    const Cell cx = setup(vec[0]), cy = setup(vec[1]), cz = setup(vec[2]);
    const int32_t i = p[cx.b0], j = p[cx.b1];
    const int32_t b00 = p[i + cy.b0], b10 = p[j + cy.b0];
    const int32_t b01 = p[i + cy.b1], b11 = p[j + cy.b1];
    const double sx = s_curve(cx.r0), sy = s_curve(cy.r0), sz = s_curve(cz.r0);

    const double m0 = lerp(sy,
                           lerp(sx, at3(g3[b00 + cz.b0], cx.r0, cy.r0, cz.r0),
                                at3(g3[b10 + cz.b0], cx.r1, cy.r0, cz.r0)),
                           lerp(sx, at3(g3[b01 + cz.b0], cx.r0, cy.r1, cz.r0),
                                at3(g3[b11 + cz.b0], cx.r1, cy.r1, cz.r0)));
    const double m1 = lerp(sy,
                           lerp(sx, at3(g3[b00 + cz.b1], cx.r0, cy.r0, cz.r1),
                                at3(g3[b10 + cz.b1], cx.r1, cy.r0, cz.r1)),
                           lerp(sx, at3(g3[b01 + cz.b1], cx.r0, cy.r1, cz.r1),
                                at3(g3[b11 + cz.b1], cx.r1, cy.r1, cz.r1)));
    return lerp(sz, m0, m1);
}

}  // namespace

double noise3(const double vec[3]) {
    return noise3_filled(vec);
}

void noise3_octaves(const double vec[3], int n, double* out) {
    double q[3] = {vec[0], vec[1], vec[2]};
    for (int o = 0; o < n; ++o) {
        out[o] = noise3_filled(q);
        q[0] *= 2.0;
        q[1] *= 2.0;
        q[2] *= 2.0;
    }
}

double perlin_noise_1d(double x, double alpha, double beta, int n) {
    double sum = 0.0, scale = 1.0;
    for (int i = 0; i < n; ++i) {
        sum += noise1(x) / scale;
        scale *= alpha;
        x *= beta;
    }
    return sum;
}

double perlin_noise_2d(double x, double y, double alpha, double beta, int n) {
    double sum = 0.0, scale = 1.0;
    double v[2] = {x, y};
    for (int i = 0; i < n; ++i) {
        sum += noise2(v) / scale;
        scale *= alpha;
        v[0] *= beta;
        v[1] *= beta;
    }
    return sum;
}

double perlin_noise_3d(double x, double y, double z, double alpha, double beta, int n) {
    double sum = 0.0, scale = 1.0;
    double v[3] = {x, y, z};
    for (int i = 0; i < n; ++i) {
        sum += noise3(v) / scale;
        scale *= alpha;
        v[0] *= beta;
        v[1] *= beta;
        v[2] *= beta;
    }
    return sum;
}
