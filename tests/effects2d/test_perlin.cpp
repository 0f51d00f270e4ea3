// test_perlin.cpp — lattice zeros, periodicity, octave sums and where the tables come from.
//
// The tables come from the noise's own generator, never from the C library's rand(): the
// eclipse golden frames depend on them on every platform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "effects/perlin.h"

namespace {

double n2(double x, double y) {
    const double v[2] = {x, y};
    return noise2(v);
}

double n3(double x, double y, double z) {
    const double v[3] = {x, y, z};
    return noise3(v);
}

TEST(Perlin, ZeroAtLatticePoints) {
    const double points[][3] = {{0, 0, 0}, {1, 2, 3}, {-3, 7, -1}, {255, 256, 257}, {-4000, 1000, 42}};
    for (const auto& p : points) {
        EXPECT_EQ(noise1(p[0]), 0.0) << p[0];
        EXPECT_EQ(n2(p[0], p[1]), 0.0) << p[0] << "," << p[1];
        EXPECT_EQ(n3(p[0], p[1], p[2]), 0.0) << p[0] << "," << p[1] << "," << p[2];
    }
}

// Dyadic coordinates keep x and x + 256 exact, so the lattice repeat shows bit for bit.
TEST(Perlin, RepeatsEvery256Units) {
    const double points[][3] = {{0.25, 1.5, 3.75}, {-2.125, 10.625, 0.5}, {100.375, -7.75, 31.0625}};
    for (const auto& p : points) {
        const double x = p[0], y = p[1], z = p[2];
        EXPECT_NE(noise1(x), 0.0);
        EXPECT_EQ(noise1(x), noise1(x + 256));
        EXPECT_EQ(n2(x, y), n2(x + 256, y));
        EXPECT_EQ(n2(x, y), n2(x, y - 256));
        EXPECT_EQ(n3(x, y, z), n3(x + 256, y, z));
        EXPECT_EQ(n3(x, y, z), n3(x, y + 256, z));
        EXPECT_EQ(n3(x, y, z), n3(x, y, z + 512));
    }
}

// Gradients are unit vectors (or [-1, 1) in 1D), so values stay small and vary smoothly.
TEST(Perlin, BoundedAndContinuous) {
    for (int i = 0; i < 2000; ++i) {
        const double x = i * 0.0137 - 5, y = i * 0.0071 + 2, z = 3 - i * 0.0113;
        const double v = n3(x, y, z);
        ASSERT_LE(std::fabs(v), 1.0) << x << "," << y << "," << z;
        ASSERT_LT(std::fabs(v - n3(x + 1e-6, y, z)), 1e-4);
        ASSERT_LE(std::fabs(n2(x, y)), 1.0);
        ASSERT_LE(std::fabs(noise1(x)), 1.0);
    }
}

TEST(Perlin, OctaveSums) {
    // No octaves: nothing evaluated, the sum is 0.
    EXPECT_EQ(perlin_noise_1d(0.3, 2, 2, 0), 0.0);
    EXPECT_EQ(perlin_noise_2d(0.3, 0.7, 2, 2, 0), 0.0);
    EXPECT_EQ(perlin_noise_3d(0.3, 0.7, 1.1, 2, 2, -4), 0.0);
    // Three octaves: each at beta times the frequency, weighted 1 / alpha^k.
    const double x = 0.3, y = 0.7, z = 1.1, alpha = 3, beta = 2.5;
    EXPECT_EQ(perlin_noise_1d(x, alpha, beta, 3),
              noise1(x) + noise1(x * beta) / alpha + noise1(x * beta * beta) / (alpha * alpha));
    EXPECT_EQ(perlin_noise_2d(x, y, alpha, beta, 2), n2(x, y) + n2(x * beta, y * beta) / alpha);
    EXPECT_EQ(perlin_noise_3d(x, y, z, alpha, beta, 2),
              n3(x, y, z) + n3(x * beta, y * beta, z * beta) / alpha);
    // The batched octaves are the separate calls at doubling scales.
    const double p[3] = {x, y, z};
    double octaves[6];
    noise3_octaves(p, 6, octaves);
    for (int o = 0; o < 6; ++o) {
        const double s = std::ldexp(1.0, o);
        EXPECT_EQ(octaves[o], n3(x * s, y * s, z * s)) << o;
    }
}

// Far outside the intended range the cell index is still taken safely.
TEST(Perlin, FarInputsStayDefined) {
    const double far[] = {1e12, -1e12, 3e9, -3e9, 1e300};
    for (double x : far) {
        EXPECT_TRUE(std::isfinite(noise1(x + 0.5))) << x;
        EXPECT_TRUE(std::isfinite(n3(x, 0.5, -x))) << x;
    }
    EXPECT_TRUE(std::isnan(noise1(std::numeric_limits<double>::quiet_NaN())));
}

// No noise call draws from the C library's rand(): its sequence is left alone.
TEST(Perlin, NeverDrawsFromCRand) {
    std::srand(7);
    const int reference = std::rand();
    std::srand(7);
    noise1(0.5);
    noise1(1.5);
    n2(0.25, 0.5);
    n3(0.25, 0.5, 0.75);
    perlin_noise_3d(0.1, 0.2, 0.3, 2, 2, 0);
    EXPECT_EQ(std::rand(), reference);
}

TEST(Perlin, Normalize) {
    double v2[2] = {3, 4};
    normalize2(v2);
    EXPECT_DOUBLE_EQ(v2[0], 0.6);
    EXPECT_DOUBLE_EQ(v2[1], 0.8);
    double v3[3] = {2, -3, 6};
    normalize3(v3);
    EXPECT_DOUBLE_EQ(v3[0], 2.0 / 7);
    EXPECT_DOUBLE_EQ(v3[1], -3.0 / 7);
    EXPECT_DOUBLE_EQ(v3[2], 6.0 / 7);
    // A zero gradient (rand can produce one) stays zero instead of becoming NaN.
    double z2[2] = {0, 0}, z3[3] = {0, 0, 0};
    normalize2(z2);
    normalize3(z3);
    EXPECT_EQ(z2[0], 0.0);
    EXPECT_EQ(z3[2], 0.0);
}

}  // namespace
