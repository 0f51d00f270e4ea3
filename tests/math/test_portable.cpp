// test_portable.cpp — our own sine, cosine, arc cosine and rand() sequence: the bits every
// platform must agree on, and (on the GNU C library) agreement with the library they replace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "math/feedback_rand.h"
#include "math/portable_math.h"

namespace {

template <typename T>
bool same_bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Correctly rounded results (checked against a 120-digit evaluation, and for 2^26 and beyond
// one with 2400 bits of pi), including arguments close to multiples of pi/2, two where a common
// C library's sin is one bit off, both sides of 2^26 where the reduction changes, 1e22, 1e300,
// the largest double, and the double closest to a multiple of pi/2 (6381956970095103 * 2^797,
// whose cosine the C library here gets 8 units wrong).
TEST(PortableMath, SinCosDouble) {
    struct Case {
        double x, sin, cos;
    };
    const Case cases[] = {
        {0x0p+0, 0x0p+0, 0x1p+0},
        {0x1p-996 * 1.34, 0x1p-996 * 1.34, 0x1p+0},
        {0x1.5798ee2308c3ap-27, 0x1.5798ee2308c3ap-27, 0x1p+0},
        {0x1p-1, 0x1.eaee8744b05fp-2, 0x1.c1528065b7d5p-1},
        {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},
        {0x1p+0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
        {0x1.921fb54442d18p+0, 0x1p+0, 0x1.1a62633145c07p-54},
        {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1p+0},
        {0x1.4p+3, -0x1.1689ef5f34f52p-1, -0x1.ad9ac890c6b1fp-1},
        {0x1.9p+6, -0x1.03425b78c4db8p-1, 0x1.b981dbf665fdfp-1},
        {0x1.f42p+10, 0x1.47b04d850504p-1, -0x1.896695a378dc1p-1},
        {0x1.3f3e4dcba4b32p+11, 0x1.561b33b815c7dp-3, -0x1.f8ce5d19996c3p-1},
        {-0x1.528656d740645p+11, -0x1.2864ac7c759abp-3, 0x1.fa9c18a48edb9p-1},
        {-0x1.dp+2, -0x1.a56adb62a27b9p-1, 0x1.22c6f50dc3fbep-1},
        {0x1.fffffffffffffp+25, 0x1.aedbaf357b607p-2, -0x1.d078da6438c31p-1},
        {0x1p+26, 0x1.aedbaec15d29dp-2, -0x1.d078da7f267e0p-1},
        {0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},
        {0x1.6ac5b262ca1ffp+849, 0x1p+0, -0x1.14ae72e6ba22fp-61},
        {-0x1.6ac5b262ca1ffp+849, -0x1p+0, -0x1.14ae72e6ba22fp-61},
        {0x1.7e43c8800759cp+996, -0x1.a2c16b010e385p-1, -0x1.2699022adc4c1p-1},
        {0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(same_bits(pm::sin(c.x), c.sin)) << std::hexfloat << c.x << " sin " << pm::sin(c.x);
        EXPECT_TRUE(same_bits(pm::cos(c.x), c.cos)) << std::hexfloat << c.x << " cos " << pm::cos(c.x);
    }
    EXPECT_TRUE(same_bits(pm::sin(-0.0), -0.0));
    for (const double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(pm::sin(bad)));
        EXPECT_TRUE(std::isnan(pm::cos(bad)));
    }
}

// The single-precision pair reproduces the C library the demo was made with (Debian 12 on
// x86-64, whose bits these are), one-bit departures from correct rounding included (the second
// and third rows); near multiples of pi/2 where its reduction needs the exact product; both
// sides of 120, where the reduction changes; large arguments, which need every bit of 2/pi
// (the floats closest to a multiple of pi/2, 1e12, 1e20, the largest float); and subnormals.
TEST(PortableMath, SinCosFloat) {
    struct Case {
        float x, sin, cos;
    };
    const Case cases[] = {
        {0x0p+0f, 0x0p+0f, 0x1p+0f},
        {0x1.d12ed2p-12f, 0x1.d12ed2p-12f, 0x1.fffffcp-1f},
        {0x1.851ebcp-4f, 0x1.8488f8p-4f, 0x1.fdb0fcp-1f},
        {0x1.322d1p-2f, 0x1.2da262p-2f, 0x1.e9488ap-1f},
        {0x1.666666p-1f, 0x1.49d6e6p-1f, 0x1.879966p-1f},
        {0x1p+0f, 0x1.aed548p-1f, 0x1.14a28p-1f},
        {0x1.4p+1f, 0x1.326afp-1f, -0x1.9a2f7ep-1f},
        {-0x1.0a6666p+5f, -0x1.e71498p-1f, -0x1.3b92cep-2f},
        {0x1.46b80ep+6f, -0x1.b54768p-10f, 0x1.ffffd2p-1f},
        {0x1.1475b8p+4f, -0x1p+0f, -0x1.49eeep-16f},
        {0x1.921fb6p+0f, 0x1p+0f, -0x1.777a5cp-25f},
        {0x1.dffffep+6f, 0x1.29450ep-1f, 0x1.a0dce8p-1f},
        {0x1.ep+6f, 0x1.2945dep-1f, 0x1.a0dc54p-1f},
        {0x1.e00002p+6f, 0x1.2946aep-1f, 0x1.a0dbcp-1f},
        {0x1.f9cbe2p+7f, 0x1p+0f, -0x1.1fa3bcp-28f},
        {0x1p+26f, 0x1.aedbaep-2f, -0x1.d078dap-1f},
        {0x1.47d0fep+34f, 0x1p+0f, -0x1.149dbp-29f},
        {0x1.d1a94ap+39f, -0x1.54d602p-6f, 0x1.ffe3a2p-1f},  // 1e12
        {0x1.5af1d8p+66f, 0x1.502ad2p-1f, 0x1.822e46p-1f},   // 1e20
        {0x1.f37c8ap+95f, 0x1p+0f, -0x1.bbdd52p-30f},
        {0x1.921fb6p+120f, 0x1.3f4864p-4f, -0x1.fe713p-1f},
        {0x1.ff933cp+127f, -0x1.f3e2c6p-3f, 0x1.f08394p-1f},  // 3.4e38
        {0x1.fffffep+127f, -0x1.0b3366p-1f, 0x1.b4bf2cp-1f},
        {0x1p-149f, 0x1p-149f, 0x1p+0f},
        {0x1.fffffcp-127f, 0x1.fffffcp-127f, 0x1p+0f},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(same_bits(pm::sinf(c.x), c.sin)) << std::hexfloat << c.x << " sinf " << pm::sinf(c.x);
        EXPECT_TRUE(same_bits(pm::cosf(c.x), c.cos)) << std::hexfloat << c.x << " cosf " << pm::cosf(c.x);
        EXPECT_TRUE(same_bits(pm::sinf(-c.x), -c.sin)) << std::hexfloat << -c.x;
        EXPECT_TRUE(same_bits(pm::cosf(-c.x), c.cos)) << std::hexfloat << -c.x;
    }
    for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(pm::sinf(bad))) << bad;
        EXPECT_TRUE(std::isnan(pm::cosf(bad))) << bad;
    }
}

// The tunnel's sine table keeps its bits only if acosf rounds exactly as before.
TEST(PortableMath, Acosf) {
    struct Case {
        float x, acos;
    };
    const Case cases[] = {
        {-0x1p+0f, 0x1.921fb6p+1f},    {-0x1.8p-1f, 0x1.359d28p+1f},  {-0x1p-1f, 0x1.0c1524p+1f},
        {-0x1p-30f, 0x1.921fb6p+0f},   {0x0p+0f, 0x1.921fb6p+0f},     {0x1p-27f, 0x1.921fb6p+0f},
        {0x1p-2f, 0x1.51700ep+0f},     {0x1.06680ap-5f, 0x1.89ec18p+0f}, {0x1p-1f, 0x1.0c1524p+0f},
        {0x1.870c0cp-1f, 0x1.674198p-1f}, {0x1.ff7ceep-1f, 0x1.6e62b4p-5f}, {0x1p+0f, 0x0p+0f},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same_bits(pm::acosf(c.x), c.acos)) << std::hexfloat << c.x << " acosf " << pm::acosf(c.x);
    for (const float bad : {1.0000001f, -2.0f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(pm::acosf(bad))) << bad;
}

#ifdef __GLIBC__
// Where the demo's pixels came from the GNU C library, ours must give the very same bits:
// every 61st float of [-1, 1] (about 35 million) for acosf, every 97th finite float for sinf
// and cosf (build/check_sincosf tries them all).
TEST(PortableMath, SinfCosfMatchGnuLibrary) {
    int64_t differ = 0;
    for (uint32_t bits = 0; bits < 0x7f800000u; bits += 97) {
        for (const uint32_t sign : {0u, 0x80000000u}) {
            float x = 0;
            const uint32_t u = bits | sign;
            std::memcpy(&x, &u, sizeof x);
            differ += !same_bits(pm::sinf(x), ::sinf(x)) + !same_bits(pm::cosf(x), ::cosf(x));
        }
    }
    EXPECT_EQ(differ, 0);
}

// The C library's double sin and cos are not always correctly rounded, ours are: over a
// seeded sample of every exponent both agree to one unit, and where they differ the library's
// extended-precision sinl/cosl must not find the C library's answer the closer one.
TEST(PortableMath, SinCosDoubleNearGnuLibrary) {
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t exponent = random() % 2047, u = (random() & 0x800fffffffffffffu) | exponent << 52;
        double x = 0;
        std::memcpy(&x, &u, sizeof x);
        for (const bool cosine : {false, true}) {
            const double ours = cosine ? pm::cos(x) : pm::sin(x), library = cosine ? std::cos(x) : std::sin(x);
            if (same_bits(ours, library)) continue;
            const long double wide = x;
            const long double extended = cosine ? std::cos(wide) : std::sin(wide);
            ASSERT_EQ(std::nextafter(ours, library), library) << std::hexfloat << x << (cosine ? " cos" : " sin");
            ASSERT_LE(std::fabs(ours - extended), std::fabs(library - extended)) << std::hexfloat << x;
        }
    }
}

// The pixels came from the library's x86-64 build; its arm64 build gives other last bits for
// a few thousand of the sampled acosf inputs (its sinf and cosf agree on both).
#if defined(__x86_64__)
TEST(PortableMath, AcosfMatchesGnuLibrary) {
    int64_t differ = 0;
    for (uint32_t bits = 0; bits <= 0x3f800000u; bits += 61) {
        for (const uint32_t sign : {0u, 0x80000000u}) {
            float x = 0;
            const uint32_t u = bits | sign;
            std::memcpy(&x, &u, sizeof x);
            if (!same_bits(pm::acosf(x), ::acosf(x))) ++differ;
        }
    }
    EXPECT_EQ(differ, 0);
}
#endif
#endif

TEST(FeedbackRand, FirstValues) {
    // The unseeded sequence (seed 1); seed 0 starts the same way.
    const int32_t expected[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793,
                                424238335,  719885386, 1649760492, 596516649,  1189641421};
    for (const uint32_t seed : {1u, 0u}) {
        FeedbackRand g(seed);
        for (const int32_t e : expected) EXPECT_EQ(g.next(), e) << "seed " << seed;
    }
    FeedbackRand g;
    g.next();
    g.reseed(1);
    EXPECT_EQ(g.next(), expected[0]);  // reseeding restarts the sequence
}

#ifdef __GLIBC__
TEST(FeedbackRand, MatchesGnuLibrary) {
    for (const uint32_t seed : {1u, 7u, 12345u, 0x80000000u, 0xffffffffu}) {
        std::srand(seed);
        FeedbackRand g(seed);
        int differ = 0;
        for (int i = 0; i < 100000; ++i) differ += g.next() != std::rand();
        EXPECT_EQ(differ, 0) << "seed " << seed;
    }
}
#endif

}  // namespace
