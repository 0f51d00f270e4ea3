// test_scalar.cpp — Simpson integration, the normal density and the cubic curves.
#include <gtest/gtest.h>

#include <cmath>

#include "plainmath/vmath.h"

namespace {

// Tests the scalar routines on inputs whose results can be worked out by hand. This function is
// the integrand for the Simpson cases, as its integral is known exactly; the normal density is
// then integrated with the same routine, and the three curves run through one table because they
// share a signature.
float square(float x) { return x * x; }

TEST(Integral, SimpsonWeights) {
    struct Case {
        const char* name;
        float low, high;
        int n;
        float want;
    };
    // The inner weights alternate 4, 2, 4, … whatever n is. With n = 3 over 0 to 3 the step is 1,
    // giving (0 + 4·1 + 2·4 + 9) / 3 = 7 instead of the true 9, so callers need an even n.
    // Reversed bounds make the step negative and flip the sign.
    const Case cases[] = {
        {"even n: Simpson's rule", 0, 1, 4, 0.33333334f},
        {"reversed bounds", 1, 0, 4, -0.33333334f},
        {"odd n keeps the weight pattern", 0, 3, 3, 7.0f},
        {"n = 2 is exact for x squared", -1, 2, 2, 3.0f},
        {"negative n sums nothing", 0, 1, -2, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(integral(square, c.low, c.high, c.n), c.want);
    }
    // The step is the width divided by n, so n = 0 gives not-a-number, unlike a negative n, which
    // gives 0.
    EXPECT_TRUE(std::isnan(integral(square, 0, 1, 0)));
}

TEST(Gaussian, IsTheNormalDensity) {
    EXPECT_NEAR(gaussian(0, 0, 1), 0.3989423f, 1e-6f);
    EXPECT_NEAR(gaussian(1, 0, 1), 0.2419707f, 1e-6f);
    EXPECT_NEAR(gaussian(3, 1, 2), 0.1209854f, 1e-6f);  // one sdev away, half as tall
    // Integrates to one over mean ± 6 sdev.
    const float area = integral([](float x) { return gaussian(x, 2, 0.5f); }, -1, 5, 200);
    EXPECT_NEAR(area, 1.0f, 1e-5f);
}

// Evenly spaced control values make all three curves straight lines, so the ends tell them apart:
// the Bézier curve runs from the first value to the last, 0 to 3, while the other two cover only
// the middle span, 1 to 2.
TEST(Curves, ValuesAtEndsAndMiddle) {
    struct Case {
        const char* name;
        float (*curve)(float, float, float, float, float);
        float at0, at_half, at1;
    };
    const Case cases[] = {
        {"bezier", bezier, 0, 1.5f, 3},
        {"bspline", bspline, 1, 1.5f, 2},
        {"catmull_rom_spline", catmull_rom_spline, 1, 1.5f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve(0, 1, 2, 3, 0), c.at0, 1e-6f);
        EXPECT_NEAR(c.curve(0, 1, 2, 3, 0.5f), c.at_half, 1e-6f);
        EXPECT_NEAR(c.curve(0, 1, 2, 3, 1), c.at1, 1e-6f);
    }
    // Uneven control values tell the basis rows apart.
    EXPECT_NEAR(bezier(1, 5, -2, 4, 0.25f), 2.3125f, 1e-5f);
    // At t = 0.25 the weights are about 0.0703, 0.6120, 0.3151 and 0.0026, which add up to 1.
    EXPECT_NEAR(bspline(1, 5, -2, 4, 0.25f), 2.5104167f, 1e-5f);
    EXPECT_NEAR(catmull_rom_spline(1, 5, -2, 4, 0.25f), 3.71875f, 1e-5f);
}

}  // namespace
