// test_rounding.cpp — the compiler keeps the single-precision roundings the code asks for.
// GCC 12 at -O2 and above (its SLP vectoriser) drops them when such values fill a double
// array together; the build switches that pass off, and this test fails if it comes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

[[gnu::noinline]] void copy3(const double* q, double* out) {
    out[0] = q[0];
    out[1] = q[1];
    out[2] = q[2];
}

// The shape of the corona's noise lookup: two coordinates rounded to float, one not.
[[gnu::noinline]] void rounded_point(double x, double y, double z, double* out) {
    double q[3] = {float(2 * x), float(2 * y), z};
    copy3(q, out);
}

uint64_t bits(double d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

TEST(Rounding, FloatConversionsInADoubleArrayAreKept) {
    // Through volatile: with constants the compiler would fold the whole call correctly.
    volatile double x = 0.86, y = 0.43, z = 0.1;
    double out[3];
    rounded_point(x, y, z, out);
    EXPECT_EQ(bits(out[0]), 0x3ffb851ec0000000ull);  // 1.72f, not the double 1.72
    EXPECT_EQ(bits(out[1]), 0x3feb851ec0000000ull);  // 0.86f
    EXPECT_EQ(out[2], 0.1);
}

}  // namespace
