// portable_math.cpp — double-double sine and cosine, and the rational single-precision acos.
#include "math/portable_math.h"

#include <array>
#include <cmath>  // sqrt only: IEEE requires it correctly rounded everywhere
#include <cstdint>
#include <cstring>

namespace pm {
namespace {

// An unevaluated sum hi + lo with |lo| <= ulp(hi) / 2: about 106 significant bits.
struct DD {
    double hi, lo;
};

constexpr DD quick_two_sum(double a, double b) {
    const double s = a + b;
    return DD{s, b - (s - a)};
}

constexpr DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return DD{s, (a - (s - bb)) + (b - bb)};
}

// Veltkamp split: a = hi + lo with both halves exact in 26 bits, so their products are exact.
constexpr DD split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return DD{hi, a - hi};
}

constexpr DD two_prod(double a, double b) {
    const double p = a * b;
    const DD x = split(a), y = split(b);
    return DD{p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DD add(DD a, DD b) {
    const DD s = two_sum(a.hi, b.hi);
    return quick_two_sum(s.hi, s.lo + a.lo + b.lo);
}

constexpr DD neg(DD a) { return DD{-a.hi, -a.lo}; }

constexpr DD mul(DD a, DD b) {
    const DD p = two_prod(a.hi, b.hi);
    return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DD div(DD a, double b) {
    const double q1 = a.hi / b;
    const DD p = two_prod(q1, b);
    const double rest = ((a.hi - p.hi) - p.lo) + a.lo;
    return quick_two_sum(q1, rest / b);
}

// Taylor coefficients in double-double: sine (-1)^i / (2i+1)!, cosine (-1)^i / (2i)!.
// Fifteen terms reach beyond 2^-106 for |r| <= 0.8, a little more than the reduced range.
constexpr int terms = 15;
using Series = std::array<DD, terms>;

constexpr Series series(int first) {
    Series c{};
    DD term{1.0, 0.0};
    for (int k = 2; k <= first; ++k) term = div(term, double(k));  // 1 / first!
    for (int i = 0; i < terms; ++i) {
        c[size_t(i)] = (i % 2 == 0) ? term : neg(term);
        const int n = first + 2 * i;
        term = div(div(term, double(n + 1)), double(n + 2));
    }
    return c;
}

constexpr Series sine_series = series(1);
constexpr Series cosine_series = series(0);

DD horner(const Series& c, DD r2) {
    DD acc = c[terms - 1];
    for (int i = terms - 2; i >= 0; --i) acc = add(mul(acc, r2), c[size_t(i)]);
    return acc;
}

DD sin_reduced(DD r) { return mul(r, horner(sine_series, mul(r, r))); }
DD cos_reduced(DD r) { return horner(cosine_series, mul(r, r)); }

// pi/2 as three doubles, and 2/pi for choosing the quadrant.
constexpr double pio2_1 = 0x1.921fb54442d18p+0;
constexpr double pio2_2 = 0x1.1a62633145c07p-54;
constexpr double pio2_3 = -0x1.f1976b7ed8fbcp-110;
constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
constexpr double exact_limit = 67108864.0;  // 2^26: k * pio2_1 and k * pio2_2 stay exact enough

// x = k * pi/2 + r with |r| about pi/4 at most; returns r and the quadrant k mod 4.
DD reduce(double x, int& quadrant) {
    const double v = x * two_over_pi;
    const double k = double(int64_t(v < 0 ? v - 0.5 : v + 0.5));
    quadrant = int(int64_t(k) & 3);
    DD r = add(DD{x, 0.0}, neg(two_prod(k, pio2_1)));
    r = add(r, neg(two_prod(k, pio2_2)));
    return add(r, DD{-k * pio2_3, 0.0});
}

// Beyond 2^26 (never used by the demo): the remainder by 2 pi as a double first. fmod is
// exact on every C library, so this stays deterministic, though no longer accurate.
DD reduce_far(double x, int& quadrant) { return reduce(std::fmod(x, 2 * pio2_1 * 2), quadrant); }

// Sine shifted by `shift` quadrants (1: cosine).
double sine_at(double x, int shift) {
    if (!std::isfinite(x)) return x - x;  // NaN for infinities and NaN
    if (x == 0.0) return shift == 0 ? x : 1.0;  // keeps the sign of a zero
    int quadrant = 0;
    const DD r = std::fabs(x) < exact_limit ? reduce(x, quadrant) : reduce_far(x, quadrant);
    switch ((quadrant + shift) & 3) {
        case 0: return sin_reduced(r).hi;
        case 1: return cos_reduced(r).hi;
        case 2: return -sin_reduced(r).hi;
        default: return -cos_reduced(r).hi;
    }
}

uint32_t bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float from_bits(uint32_t u) {
    float f = 0;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Single-precision sine and cosine: a short double polynomial after a one-step reduction,
// with the coefficients and the branch points of Debian's C library on x86-64 (whose
// reduction x - n * pi/2 is a fused multiply-add), so that the tunnel keeps its bits.
struct SinCosPoly {
    double c0, c1, c2, c3, c4;  // cosine in r^2
    double s1, s2, s3;          // sine: r + r^3 (s1 + r^2 (s2 + r^2 s3))
};
// The second set serves quadrants 2 and 3: the cosine negated, the sine as it is.
constexpr SinCosPoly poly_plus = {0x1p0, -0x1.ffffffd0c621cp-2, 0x1.55553e1068f19p-5,
                                  -0x1.6c087e89a359dp-10, 0x1.99343027bf8c3p-16,
                                  -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13};
constexpr SinCosPoly poly_minus = {-0x1p0, 0x1.ffffffd0c621cp-2, -0x1.55553e1068f19p-5,
                                   0x1.6c087e89a359dp-10, -0x1.99343027bf8c3p-16,
                                   -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13};
constexpr double quadrant_sign[4] = {1.0, -1.0, -1.0, 1.0};
constexpr double scaled_two_over_pi = 0x1.45f306dc9c883p+23;  // 2/pi * 2^24
// Branch points compare the top 12 bits of |x| only, as the original does.
constexpr uint32_t top_tiny = 0x398;    // 2^-12
constexpr uint32_t top_small = 0x3f4;   // about pi/4 (0.75 <= x < 1 counts as small too)
constexpr uint32_t top_reduced = 0x42f; // 120

uint32_t abs_top12(float f) { return (bits(f) >> 20) & 0x7ffu; }

// Odd quadrants (or n odd) take the cosine polynomial, even ones the sine polynomial.
double sincos_poly(double x, double x2, const SinCosPoly& p, int n) {
    if ((n & 1) == 0) {
        const double x3 = x * x2;
        const double tail = p.s2 + x2 * p.s3;
        const double x7 = x3 * x2;
        return (x + x3 * p.s1) + x7 * tail;
    }
    const double x4 = x2 * x2;
    const double high = p.c3 + x2 * p.c4;
    const double low = p.c0 + x2 * p.c1;
    const double x6 = x4 * x2;
    return (low + x4 * p.c2) + x6 * high;
}

// x - n * pi/2 rounded once, as a fused multiply-add gives it: n * pi/2 is split exactly into
// two doubles and x minus the high part is exact (they lie within a factor of two).
double reduce_quadrant(double x, int& n) {
    const double r = x * scaled_two_over_pi;
    n = (int32_t(r) + 0x800000) >> 24;
    const DD product = two_prod(double(n), pio2_1);
    return (x - product.hi) - product.lo;
}

// want_cos selects cosine; beyond 120 (never in the demo) the double-double path is used.
float single_sincos(float y, bool want_cos) {
    const uint32_t top = abs_top12(y);
    const double x = y;
    if (top < top_small) {
        if (top < top_tiny) return want_cos ? 1.0f : y;
        return float(sincos_poly(x, x * x, poly_plus, want_cos ? 1 : 0));
    }
    if (top < top_reduced) {
        int n = 0;
        const double r = reduce_quadrant(x, n);
        const double sign = quadrant_sign[n & 3];
        const SinCosPoly& p = (n & 2) ? poly_minus : poly_plus;
        return float(sincos_poly(r * sign, r * r, p, want_cos ? (n ^ 1) : n));
    }
    return float(sine_at(x, want_cos ? 1 : 0));
}

// The rational approximation of (asin(s) - s) / s^3 in z = s^2, all in single precision.
float acos_ratio(float z) {
    constexpr float p0 = 1.6666667163e-01f, p1 = -3.2556581497e-01f, p2 = 2.0121252537e-01f,
                    p3 = -4.0055535734e-02f, p4 = 7.9153501429e-04f, p5 = 3.4793309169e-05f;
    constexpr float q1 = -2.4033949375e+00f, q2 = 2.0209457874e+00f, q3 = -6.8828397989e-01f,
                    q4 = 7.7038154006e-02f;
    const float p = z * (p0 + z * (p1 + z * (p2 + z * (p3 + z * (p4 + z * p5)))));
    const float q = 1.0f + z * (q1 + z * (q2 + z * (q3 + z * q4)));
    return p / q;
}

}  // namespace

double sin(double x) { return sine_at(x, 0); }
double cos(double x) { return sine_at(x, 1); }
float sinf(float x) { return single_sincos(x, false); }
float cosf(float x) { return single_sincos(x, true); }

float acosf(float x) {
    constexpr float pi = 3.1415925026e+00f;
    constexpr float pio2_hi = 1.5707962513e+00f;
    constexpr float pio2_lo = 7.5497894159e-08f;
    const uint32_t hx = bits(x), ix = hx & 0x7fffffffu;
    const bool negative = (hx >> 31) != 0;
    if (ix >= 0x3f800000u) {  // |x| >= 1
        if (ix == 0x3f800000u) return negative ? pi + 2.0f * pio2_lo : 0.0f;
        return (x - x) / (x - x);  // NaN
    }
    if (ix < 0x3f000000u) {  // |x| < 0.5
        if (ix <= 0x32800000u) return pio2_hi + pio2_lo;
        const float r = x * acos_ratio(x * x);
        return pio2_hi - (x - (pio2_lo - r));
    }
    if (negative) {  // x <= -0.5: acos(x) = pi - 2 asin(sqrt((1 + x) / 2))
        const float z = (1.0f + x) * 0.5f;
        const float s = std::sqrt(z);
        const float w = acos_ratio(z) * s - pio2_lo;
        return pi - 2.0f * (s + w);
    }
    // x >= 0.5: acos(x) = 2 asin(sqrt((1 - x) / 2)), with the root split for extra bits.
    const float z = (1.0f - x) * 0.5f;
    const float s = std::sqrt(z);
    const float df = from_bits(bits(s) & 0xfffff000u);
    const float c = (z - df * df) / (s + df);
    const float w = acos_ratio(z) * s + c;
    return 2.0f * (df + w);
}

}  // namespace pm
