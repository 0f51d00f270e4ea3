// test_fixed_point.cpp — the 16.16 multiply, divide and conversions, the sine tables and the
// vector / matrix helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "gl/fixed_point.h"
#include "gl/vmath.h"
#include "tests/support/test_support.h"

namespace {

struct BinaryCase {
    fixed a, b, expected;
};

TEST(FixedPoint, MultiplyDropsLowBitsAndWraps) {
    const BinaryCase cases[] = {
        {fixed_one, fixed_one, 0x10000},
        {0x8000, 0x8000, 0x4000},
        {0x1FF, fixed_one, 0x100},          // the operand's low 8 bits are lost
        {-1, fixed_one, -256},              // the shift floors toward minus infinity
        {fixed_half, fixed_255, 0x7F8000},  // 127.5
        {182 << 16, 182 << 16, fixed(0x81640000u)},  // 33124.0 overflows and wraps
        {INT32_MIN, INT32_MIN, 0},
    };
    for (const BinaryCase& c : cases) EXPECT_EQ(fixed_mul(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

TEST(FixedPoint, DivideIs64BitAndTruncates) {
    const BinaryCase cases[] = {
        {fixed_one, 3 * fixed_one, 0x5555},
        {-fixed_one, 3 * fixed_one, -0x5555},  // toward zero, not down
        {fixed_one, -2 * fixed_one, -fixed_half},
        {100 * fixed_one, 3, fixed(0x55555555u)},  // the quotient keeps its low 32 bits
        {INT32_MIN, -1, 0},                        // no 32-bit overflow trap
    };
    for (const BinaryCase& c : cases) EXPECT_EQ(fixed_div(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(FixedPoint, ConversionsTruncateAndSaturate) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        fixed expected;
    } cases[] = {
        {0.1f, 6553},  {-0.1f, -6553}, {1.0f, fixed_one}, {2.7f, 0x2B333},
        {1e-6f, 0},    {inf, INT32_MAX}, {-inf, INT32_MIN}, {std::nanf(""), 0},
        {40000.0f, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(float_to_fixed(c.value), c.expected) << c.value;
    EXPECT_EQ(int_to_fixed(3), 3 * fixed_one);
    EXPECT_EQ(int_to_fixed(-1), -fixed_one);
    EXPECT_EQ(fixed_to_float(fixed_half), 0.5f);
    EXPECT_EQ(fixed_tenth, 6553);
    EXPECT_EQ(fixed_255, 255 * fixed_one);
}

TEST(FixedPoint, SineTablesAndLookup) {
    // Angles chosen to land on given table entries; the factor 255 makes 2π read entry 255.
    const struct {
        fixed angle;
        fixed sine, cosine;
    } cases[] = {
        {0, 0, 65536},
        {51680, 46340, 46340},    // entry 32
        {102943, 65516, 1608},    // π/2 reads entry 63
        {103352, 65535, 0},       // entry 64: 65535, not 65536
        {206698, 0, -65535},      // entry 128
        {411774, -1608, 65516},   // 2π reads entry 255
        {-102943, -65535, 0},     // entry −64
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed_sin(c.angle), c.sine) << c.angle;
        EXPECT_EQ(fixed_cos(c.angle), c.cosine) << c.angle;
    }
}

vec4x_t v4(fixed x, fixed y, fixed z, fixed w = 0) { return {x, y, z, w}; }

void expect_vec(vec4x_t v, fixed x, fixed y, fixed z, fixed w) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

TEST(VectorMath, ComponentwiseOperationsKeepTheFirstW) {
    expect_vec(vm_add(v4(1, 2, 3, 7), v4(10, 20, 30, 9)), 11, 22, 33, 7);
    expect_vec(vm_sub(v4(1, 2, 3, 7), v4(10, 20, 30, 9)), -9, -18, -27, 7);
    expect_vec(vm_mul(v4(fixed_one, -fixed_one, 0x1FF, 5), fixed_half), fixed_half, -fixed_half, 0x80, 5);
    EXPECT_EQ(vm_dot(v4(fixed_one, 0, 0, 123), v4(fixed_one, 0, 0, -9)), fixed_one);
    EXPECT_EQ(vm_dot(v4(fixed_one, fixed_one, fixed_one), v4(fixed_half, fixed_half, 0x7F)), fixed_one);
}

TEST(VectorMath, Normalize) {
    vec4x_t v = v4(3 * fixed_one, 0, 4 * fixed_one, 42);
    vm_normalize(&v);
    expect_vec(v, 39321, 0, 52428, 42);  // 0.6 and 0.8, truncated
    expect_vec(vm_normalized(v4(0, -5 * fixed_one, 0, 9)), 0, -fixed_one, 0, 9);
    // A zero vector has no direction: it stays zero instead of becoming NaN.
    expect_vec(vm_normalized(v4(0, 0, 0, 3)), 0, 0, 0, 3);
}

mat4x_t numbered_matrix(fixed base) {
    mat4x_t m;
    for (int i = 0; i < 16; ++i) m.m[i] = base + fixed(i) * 0x4321;
    return m;
}

TEST(VectorMath, TransformTreatsInputAsPoint) {
    expect_vec(vm_transform(v4(5 * fixed_one, -3, 77, 12345), &mat4x_identity), 5 * fixed_one, -3 & ~0xFF, 0, fixed_one);
    mat4x_t t = mat4x_identity;
    t.m[3] = 2 * fixed_one;
    t.m[13] = fixed_one;  // a last row that picks up y
    expect_vec(vm_transform(v4(fixed_one, 3 * fixed_one, 0, 0), &t), 3 * fixed_one, 3 * fixed_one, 0, 4 * fixed_one);
}

TEST(VectorMath, MatrixProductMayAliasEitherOperand) {
    const mat4x_t a = numbered_matrix(fixed_half), b = numbered_matrix(-3 * fixed_one);
    mat4x_t separate;
    vm_mult_matrix(&separate, &a, &b);
    mat4x_t left = a, right = b;
    vm_mult_matrix(&left, &left, &b);
    vm_mult_matrix(&right, &a, &right);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(left.m[i], separate.m[i]) << i;
        EXPECT_EQ(right.m[i], separate.m[i]) << i;
    }
    // Entry (0, 0) worked by hand: 128·−768 + 195·−500 + 262·−231 + 329·37.
    EXPECT_EQ(separate.m[0], -244153);
}

TEST(VectorMath, PrintMatrix) {
    const std::string path = zt::scratch_dir() + "/matrix.txt";
    FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    mat4x_t m = mat4x_identity;
    m.m[3] = -fixed_half;
    m.m[14] = 1234 * fixed_one + 0x2000;
    vm_print_matrix(out, &m);
    std::fclose(out);
    EXPECT_EQ(zt::read_file(path),
              "    1.000     0.000     0.000    -0.500\n"
              "    0.000     1.000     0.000     0.000\n"
              "    0.000     0.000     1.000     0.000\n"
              "    0.000     0.000  1234.125     1.000\n");
}

}  // namespace

namespace {

// The reciprocal divider must agree with the 64-bit divide everywhere, in particular where
// the quotient is an integer or just beside one and at the extremes.
TEST(FixedPoint, DividerMatchesTheDivide) {
    std::vector<fixed> values = {0, 1, -1, 2, -2, 3, 255, 256, 257, 0x7FFF, 0x8000, 0xFFFF, fixed_one,
                                 -fixed_one, 0x10001, 3 * fixed_one, 100 * fixed_one, 0x7FFFFFFF,
                                 INT32_MIN, INT32_MIN + 1, 0x40000000, -0x40000000, 411774, 123456789};
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        values.push_back(fixed(seed >> (seed & 15)));
        values.push_back(fixed(seed));
    }
    for (fixed b : values) {
        if (b == 0) continue;
        const fixed_divider div(b);
        for (fixed a : values) ASSERT_EQ(div(a), fixed_div(a, b)) << a << " / " << b;
        // Dividends whose quotient is an integer or just beside one.
        for (int64_t q : {1, 2, 7, 1000, 65535, 1 << 20}) {
            const int64_t n = q * b;
            const int64_t a = n >= 0 ? n / 65536 : -((-n) / 65536);
            for (int64_t d = -1; d <= 1; ++d) {
                if (a + d > INT32_MAX || a + d < INT32_MIN) continue;
                ASSERT_EQ(div(fixed(a + d)), fixed_div(fixed(a + d), b)) << a + d << " / " << b;
            }
        }
    }
}

}  // namespace
