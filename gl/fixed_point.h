// fixed_point.h — the renderer's signed 16.16 number and its exact arithmetic rules.
//
// Offers the `fixed` type, its four named constants, the multiply / divide / conversion
// helpers every renderer module uses (constexpr, header-only so inner loops inline them),
// and fixed_sin / fixed_cos over two 256-entry tables.
//
// The multiply is deliberately lossy: each operand drops its low 8 bits and the 32-bit
// product wraps. It is computed in unsigned arithmetic so the wrap is defined behaviour
// with the same bits. Float conversions saturate instead of invoking undefined behaviour
// on NaN, infinities or out-of-range values; in range they truncate toward zero.
//
// Threading: everything here is pure; the sine and cosine tables are built during start-up
// and only read afterwards, so any thread may call them.
#pragma once

#include <cstdint>

using fixed = int32_t;

constexpr fixed fixed_one = 0x10000;
constexpr fixed fixed_half = 0x8000;
constexpr fixed fixed_tenth = 0x1999;  // 0.0999908..., not exactly 0.1
constexpr fixed fixed_255 = 0xFF0000;

// Two's-complement wrapping add and subtract: the renderer's sums may wrap by design.
constexpr fixed fixed_add(fixed a, fixed b) { return fixed(uint32_t(a) + uint32_t(b)); }
constexpr fixed fixed_sub(fixed a, fixed b) { return fixed(uint32_t(a) - uint32_t(b)); }
constexpr fixed fixed_neg(fixed a) { return fixed(0u - uint32_t(a)); }

// a·b = (a >> 8) × (b >> 8): arithmetic shifts, one wrapping 32-bit product.
constexpr fixed fixed_mul(fixed a, fixed b) {
    return fixed(uint32_t(a >> 8) * uint32_t(b >> 8));
}

// a/b = (a << 16) / b in 64 bits, truncating toward zero; the quotient keeps its low 32 bits.
// b must not be 0: every caller tests it first.
constexpr fixed fixed_div(fixed a, fixed b) {
    return fixed(uint32_t(uint64_t((int64_t(a) * 65536) / b)));
}

// fixed_div by one divisor for many dividends, with one floating-point reciprocal instead of
// a 64-bit division each. The estimate |a·65536|·(1/|b|) is within 2^-5 of the true quotient
// (|a·65536| < 2^48, so both the double and the product are that close), so its truncation
// is off by at most one; the remainder test corrects it. Results equal fixed_div exactly.
struct fixed_divider {
    int64_t divisor;  // |b|
    double inverse;   // 1 / |b|
    bool negative;    // b < 0

    fixed_divider() : divisor(1), inverse(1.0), negative(false) {}  // a placeholder, assigned before use
    explicit fixed_divider(fixed b)
        : divisor(b < 0 ? -int64_t(b) : int64_t(b)), inverse(1.0 / double(divisor)), negative(b < 0) {}

    // The divider of a positive b whose 1 / b was computed before, the same way (a table).
    static fixed_divider of_positive(fixed b, double inverse_of_b) {
        fixed_divider d;
        d.divisor = b, d.inverse = inverse_of_b, d.negative = false;
        return d;
    }

    fixed operator()(fixed a) const {
        const int64_t n = int64_t(a) * 65536;
        const int64_t magnitude = n < 0 ? -n : n;
        int64_t q = int64_t(double(magnitude) * inverse);
        const int64_t r = magnitude - q * divisor;
        if (r < 0) --q;
        else if (r >= divisor) ++q;
        return fixed(uint32_t(uint64_t((n < 0) != negative ? -q : q)));
    }
};

// Whole number to fixed: i << 16 (wrapping, as a shift of the two's-complement bits).
constexpr fixed int_to_fixed(int32_t i) { return fixed(uint32_t(i) << 16); }

// Integer part of a fixed value (floors, as the arithmetic shift does).
constexpr int32_t fixed_to_int(fixed a) { return a >> 16; }

// Truncates toward zero like a C cast, but NaN gives 0 and out-of-range values saturate.
constexpr int32_t float_to_int(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}
constexpr int32_t double_to_int(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// Float to fixed: the product with 65536 is rounded to single precision, then truncated.
constexpr fixed float_to_fixed(float v) { return float_to_int(v * 65536.0f); }
// Double to fixed (glClearDepth only): the product stays in double precision.
constexpr fixed double_to_fixed(double v) { return double_to_int(v * 65536.0); }
constexpr float fixed_to_float(fixed a) { return float(a) * (1.0f / 65536.0f); }

// Sine and cosine of an angle in radians, from 256-entry tables; see fixed_point.cpp.
fixed fixed_sin(fixed angle);
fixed fixed_cos(fixed angle);
