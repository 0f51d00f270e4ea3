// portable_math.cpp — double-double sine and cosine, and the rational single-precision acos.
#include "math/portable_math.h"

#include <array>
#include <cmath>  // sqrt and ldexp only: IEEE requires them exact or correctly rounded
#include <cstdint>
#include <cstring>
#include <iterator>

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

// The binary fraction of 2/pi, 32 bits a word from its first bit on: 1408 bits, enough to
// reduce the largest double. Made with python3 in integer arithmetic: pi * 2^1664 by Machin's
// formula (16 atan(1/5) - 4 atan(1/239), each an alternating series), then
// floor(2^(1664 + 1409) / that), whose leading 1408 bits these are (64 guard bits spare).
constexpr uint32_t two_over_pi_words[] = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041,
    0xfe5163ab, 0xdebbc561, 0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c,
    0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484, 0xe99c7026, 0xb45f7e41,
    0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
    0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d,
    0x7527bac7, 0xebe5f17b, 0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08,
    0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d, 0xa9e39161, 0x5ee61b08,
    0x6599855f, 0x14a06840,
};

// Bits first .. first + 31 of 2/pi as one word, bit 1 being the halves' place. Bits before
// the first (the integer part, and the leading zeros a small argument asks for) are zero.
uint32_t two_over_pi_bits(int first) {
    const int skip = first - 1;  // index of the first bit in the table
    if (skip <= -32) return 0;
    if (skip < 0) return two_over_pi_words[0] >> -skip;
    const int word = skip / 32, shift = skip % 32;
    const auto at = [](int i) -> uint64_t {
        return i < int(std::size(two_over_pi_words)) ? two_over_pi_words[i] : 0;
    };
    return uint32_t(((at(word) << 32 | at(word + 1)) << shift) >> 32);
}

// A 256-bit fixed-point number in 32-bit limbs, the least significant first.
constexpr int limb_count = 8;
using Limbs = std::array<uint32_t, limb_count>;

// acc += a * s * 2^(32 shift), modulo 2^256. Each step fits: (2^32 - 1)^2 + 2 (2^32 - 1) < 2^64.
void multiply_add(Limbs& acc, uint32_t a, const Limbs& s, int shift) {
    uint64_t carry = 0;
    for (int k = shift; k < limb_count; ++k) {
        const uint64_t t = uint64_t(a) * s[size_t(k - shift)] + acc[size_t(k)] + carry;
        acc[size_t(k)] = uint32_t(t);
        carry = t >> 32;
    }
}

// |x| * 2/pi modulo 4 for x = m * 2^e (m of 53 bits): two integer bits and 254 fraction bits.
// The bits of 2/pi before bit e - 1 only add multiples of four; cutting them off after bit
// e + 254 spoils the lowest 53 fraction bits only, while the quarter-turn rest of a double
// is never below 2^-62.
Limbs quadrants_fixed(uint64_t m, int e) {
    Limbs window{};
    for (int k = 0; k < limb_count; ++k)
        window[size_t(k)] = two_over_pi_bits(e - 1 + 32 * (limb_count - 1 - k));
    Limbs product{};
    multiply_add(product, uint32_t(m), window, 0);
    multiply_add(product, uint32_t(m >> 32), window, 1);
    return product;
}

// Rounds fixed-point quarter turns to the nearest whole one, which it returns (modulo 4);
// q keeps the magnitude of the rest, and `below` says the whole one lies above the value.
uint32_t round_quadrant(Limbs& q, bool& below) {
    uint32_t& top = q[limb_count - 1];
    const uint32_t whole = top >> 30;
    below = ((top >> 29) & 1) != 0;
    top &= 0x3fffffffu;  // the fraction alone
    if (!below) return whole;
    uint64_t carry = 1;  // 1 - fraction: its two's complement, quadrant bits cleared again
    for (uint32_t& limb : q) {
        const uint64_t t = uint64_t(~limb) + carry;
        limb = uint32_t(t);
        carry = t >> 32;
    }
    top &= 0x3fffffffu;
    return (whole + 1) & 3;
}

// A fixed-point fraction of 254 bits as a double-double (each limb is exact in a double).
DD fixed_to_dd(const Limbs& q) {
    DD sum{0.0, 0.0};
    for (int k = limb_count - 1; k >= 0; --k)
        sum = add(sum, DD{std::ldexp(double(q[size_t(k)]), 32 * k - 254), 0.0});
    return sum;
}

// Beyond 2^26 the rounded pi/2 of reduce() is not enough: the rest comes from the exact bits
// of 2/pi, to the nearest quadrant, as a double-double in quadrants and then in radians.
DD reduce_far(double x, int& quadrant) {
    uint64_t u = 0;
    std::memcpy(&u, &x, sizeof u);
    const uint64_t m = (u & 0xfffffffffffffu) | (uint64_t(1) << 52);
    Limbs q = quadrants_fixed(m, int((u >> 52) & 0x7ff) - 1075);
    bool below = false;
    const int n = int(round_quadrant(q, below));
    const DD rest = mul(fixed_to_dd(q), DD{pio2_1, pio2_2});
    const bool negative = (u >> 63) != 0;
    quadrant = (negative ? -n : n) & 3;
    return below != negative ? neg(rest) : rest;
}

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

// Single-precision sine and cosine: a short double polynomial after a reduction to
// [-pi/4, pi/4], with the coefficients, the branch points and the roundings of Debian's C
// library on x86-64 (below 120 its reduction x - n * pi/2 is a fused multiply-add, above it
// one from the bits of 2/pi), so that the tunnel keeps its bits.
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
constexpr uint32_t top_nonfinite = 0x7f8;  // infinities and NaN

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

// Beyond 120, |x| * 2/pi modulo 4 from the exact bits of 2/pi, in fixed point with two
// integer bits and 62 fraction bits. For x = m * 2^e (m of 24 bits) the bits of 2/pi before
// bit e - 1 only add multiples of four, and those after bit e + 94 less than 2^-70.
uint64_t quadrants_fixed(uint32_t m, int e) {
    const uint64_t high = uint64_t(m) * two_over_pi_bits(e - 1);
    const uint64_t mid = uint64_t(m) * two_over_pi_bits(e + 31);
    const uint64_t low = uint64_t(m) * two_over_pi_bits(e + 63);
    return (high << 32) + mid + (low >> 32);  // modulo 2^64, that is modulo four quadrants
}

// x - n * pi/2 for a finite |x| >= 120: the nearest quadrant, and the rest (in quadrants,
// 62 bits) rounded to a double and turned into radians by one rounded product.
double reduce_large(float y, int& n) {
    const uint32_t u = bits(y) & 0x7fffffffu;
    const uint64_t q = quadrants_fixed((u & 0x7fffffu) | 0x800000u, int(u >> 23) - 150);
    const uint64_t nearest = (q + (uint64_t(1) << 61)) >> 62;
    const double r = double(int64_t(q - (nearest << 62))) * 0x1.921fb54442d18p-62;
    const bool negative = (bits(y) >> 31) != 0;
    n = negative ? -int(nearest) : int(nearest);
    return negative ? -r : r;
}

// want_cos selects cosine.
float single_sincos(float y, bool want_cos) {
    const uint32_t top = abs_top12(y);
    const double x = y;
    if (top < top_small) {
        if (top < top_tiny) return want_cos ? 1.0f : y;
        return float(sincos_poly(x, x * x, poly_plus, want_cos ? 1 : 0));
    }
    if (top >= top_nonfinite) return y - y;  // NaN
    int n = 0;
    const double r = top < top_reduced ? reduce_quadrant(x, n) : reduce_large(y, n);
    const double sign = quadrant_sign[n & 3];
    const SinCosPoly& p = (n & 2) ? poly_minus : poly_plus;
    return float(sincos_poly(r * sign, r * r, p, want_cos ? (n ^ 1) : n));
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
