// test_vector.cpp — vector conversions, normalisation rounding, rotation, reflection,
// refraction, the spherical form and stream output.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "math/sphvec.h"
#include "math/vector.h"
#include "tests/math/near.h"

namespace {

// Compares results of the vector classes with numbers worked out by hand, in cases that build
// their own inputs and share no state. A trailing 0.0f passed to mt::expect_near is the tolerance,
// so those results must be exact, which works because the inputs are small integers or binary
// fractions. The expected values also fix conventions that callers can come to depend on: which
// components a conversion fills, the sign of a reflection, the axis of the spherical form, and
// what degenerate input yields.
TEST(Vector, WideningConversionsFillWithOne) {
    const Vector3 v3 = Vector2(0.25f, -0.5f);
    mt::expect_near(v3, 0.25f, -0.5f, 1.0f, 0.0f);
    const Vector4 from2 = Vector2(2, 3);
    mt::expect_near(from2, 2, 3, 1, 1, 0.0f);
    const Vector4 from3 = Vector3(1, 2, 3);
    mt::expect_near(from3, 1, 2, 3, 1, 0.0f);
    mt::expect_near(Vector3(), 0, 0, 0, 0.0f);
}

TEST(Vector, NarrowingConversionsDropComponents) {
    mt::expect_near(Vector3(Vector4(1, 2, 4, 8)), 1, 2, 4, 0.0f);  // nothing divided by w
    mt::expect_near(Vector2(Vector4(1, 2, 4, 8)), 1, 2, 0.0f);
    mt::expect_near(Vector2(Vector3(5, 6, 7)), 5, 6, 0.0f);
    mt::expect_near(Vector3(vec3_t{1, 2, 3}), 1, 2, 3, 0.0f);
    mt::expect_near(Vector4(vec4_t{1, 2, 3, 4}), 1, 2, 3, 4, 0.0f);
    mt::expect_near(Vector2(vec2_t{1, 2}), 1, 2, 0.0f);
}

// The length is exact, since 9 + 16 + 144 = 169 = 13², so the reciprocal and the products are the
// only places where rounding enters.
TEST(Vector, NormalizeMultipliesByOneRoundedReciprocal) {
    const Vector3 n = Vector3(3, 4, 12).normalized();
    mt::expect_near(n, 0.2307692f, 0.3076923f, 0.9230769f);
    // 3/13 divided directly rounds differently from 3·(1/13): the reciprocal must be taken once.
    const float inv = 1.0f / 13.0f;
    // These compare for equality on purpose: a tolerance would accept either way of rounding.
    EXPECT_EQ(n.x, 3.0f * inv);
    EXPECT_EQ(n.y, 4.0f * inv);
    EXPECT_EQ(n.z, 12.0f * inv);
    // Proves that the input can tell the two methods apart; with a vector where both round alike,
    // the equalities above would show nothing.
    EXPECT_NE(n.x, 3.0f / 13.0f);

    Vector3 in_place(3, 4, 12);
    in_place.normalize();
    EXPECT_EQ(in_place.x, n.x);
    mt::expect_near(Vector2(3, 4).normalized(), 0.6f, 0.8f);
    mt::expect_near(Vector4(1, 1, 1, 1).normalized(), 0.5f, 0.5f, 0.5f, 0.5f);
}

// The length is 0, its reciprocal is infinite, and 0 times infinity is not a number. Normalising
// does not guard against this, so a caller that may hold a zero vector has to check first.
TEST(Vector, ZeroVectorNormalisesToNotANumber) {
    const Vector3 n = Vector3().normalized();
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
}

TEST(Vector, AlgebraAndLength) {
    const Vector3 a(1, 2, 3), b(4, -5, 6);
    mt::expect_near(a + b, 5, -3, 9, 0.0f);
    mt::expect_near(a - b, -3, 7, -3, 0.0f);
    mt::expect_near(-a, -1, -2, -3, 0.0f);
    mt::expect_near(2.0f * a, 2, 4, 6, 0.0f);
    mt::expect_near(a * 2.0f, 2, 4, 6, 0.0f);
    // 1·4 + 2·(−5) + 3·6 = 12.
    EXPECT_EQ(dot(a, b), 12.0f);
    // Worked out as (2·6 − 3·(−5), 3·4 − 1·6, 1·(−5) − 2·4); swapping the operands would flip the
    // three signs.
    mt::expect_near(cross(a, b), 27, 6, -13, 0.0f);
    mt::expect_near(cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), 0, 0, 1, 0.0f);  // right-handed
    EXPECT_EQ(Vector3(3, 4, 12).length(), 13.0f);
    EXPECT_EQ(Vector4(1, 2, 3, 4).length_sq(), 30.0f);
}

TEST(Vector, Vector2RotationTurnsXTowardsY) {
    const Vector2 r = Vector2(1, 0).rotated(float(M_PI / 2));
    mt::expect_near(r, 0, 1);
    // The float nearest π/2 lies about 4.37e-8 above it, so its cosine is slightly negative. The
    // tolerance is far smaller than that value, so a result snapped to 0 would fail.
    EXPECT_NEAR(r.x, -4.37e-8f, 1e-9f);
    Vector2 v(2, 1);
    v.rotate(float(M_PI));
    mt::expect_near(v, -2, -1, 1e-6f);
}

// The three- and four-component forms give v − 2(v·n)n, while the two-component form gives the
// negated vector, 2(v·n)n − v. For v = (1, −1) and n = (0, 1), v·n is −1, so the first rule yields
// (1, 1) and the second (−1, −1). Code moved between sizes has to allow for the sign.
TEST(Vector, ReflectionConventionsDifferBySize) {
    mt::expect_near(Vector3(1, -1, 0).reflection(Vector3(0, 1, 0)), 1, 1, 0, 0.0f);
    mt::expect_near(Vector2(1, -1).reflection(Vector2(0, 1)), -1, -1, 0.0f);
    mt::expect_near(Vector4(1, -1, 2, 3).reflection(Vector4(0, 1, 0, 0)), 1, 1, 2, 3, 0.0f);
    // w takes part in the dot product like the other components: v·n = −4, so w becomes −4 + 8 =
    // 4.
    mt::expect_near(Vector4(1, 2, 3, -4).reflection(Vector4(0, 0, 0, 1)), 1, 2, 3, 4, 0.0f);
}

struct RefractionCase {
    const char* name;
    float ior_from, ior_to;
    float x, y, z;
};

// The incoming vector has unit length and meets the surface at 45 degrees, against the normal.
// Going from 1.0 to 1.5, the sine 0.7071 shrinks to 0.7071 / 1.5 = 0.4714 and the cosine becomes
// √(1 − 0.2222) = 0.8819. Going from 1.5 to 1.0, the sine would be 1.06, which no angle has, so
// the vector is reflected.
TEST(Vector, RefractionBendsOrReflects) {
    const float h = std::sqrt(0.5f);
    const Vector3 v(h, -h, 0), n(0, 1, 0);
    const RefractionCase cases[] = {
        {"into denser medium", 1.0f, 1.5f, 0.4714045f, -0.8819171f, 0},
        {"total internal reflection", 1.5f, 1.0f, 0.7071068f, 0.7071068f, 0},
        {"same medium", 1.0f, 1.0f, h, -h, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 r = v.refraction(n, c.ior_from, c.ior_to);
        mt::expect_near(r, c.x, c.y, c.z);
        EXPECT_NEAR(r.length(), 1.0f, 2e-6f);
        // The four-component form agrees when w is 0.
        mt::expect_near(Vector4(v.x, v.y, v.z, 0).refraction(Vector4(0, 1, 0, 0), c.ior_from, c.ior_to),
                        c.x, c.y, c.z, 0);
    }
    // A not-a-number index ratio takes the reflection branch.
    mt::expect_near(v.refraction(n, 1.0f, std::nanf("")), h, h, 0);
}

TEST(Vector, Vector2RefractionStaysInThePlane) {
    const float h = std::sqrt(0.5f);
    mt::expect_near(Vector2(h, -h).refraction(Vector2(0, 1), 1.0f, 1.5f), 0.4714045f, -0.8819171f);
    // Head-on incidence passes straight through, still of unit length.
    mt::expect_near(Vector2(0, -1).refraction(Vector2(0, 1), 1.0f, 1.5f), 0, -1);
    // Total reflection here gives (h, h), the sign used by the larger vectors, and not the (−h,
    // −h) that Vector2's own reflection would return.
    mt::expect_near(Vector2(h, -h).refraction(Vector2(0, 1), 1.5f, 1.0f), h, h);
}

// theta is the angle in the x–z plane, atan2(3, 1) = 1.249, and phi is the angle down from +y,
// acos(2 / √14) = 1.007.
TEST(SphVector, RoundTripsWithYAsPolarAxis) {
    const SphVector s(Vector3(1, 2, 3));
    EXPECT_NEAR(s.theta, 1.2490458f, 1e-6f);
    EXPECT_NEAR(s.phi, 1.0068537f, 1e-6f);
    EXPECT_NEAR(s.r, 3.7416574f, 1e-6f);
    mt::expect_near(Vector3(s), 1, 2, 3, 4e-6f);

    // Declaring first and assigning afterwards tries assignment in both directions, where the
    // lines above use construction.
    Vector3 v;
    v = SphVector(0, 0, 2);  // phi 0: straight up the y axis
    mt::expect_near(v, 0, 2, 0);
    SphVector t;
    t = Vector3(0, 0, 5);  // +z lies a quarter turn from +x in the x–z plane
    EXPECT_NEAR(t.theta, float(M_PI / 2), 1e-6f);
    EXPECT_NEAR(t.phi, float(M_PI / 2), 1e-6f);
}

// phi depends on y / r, which is 0 / 0 here, while atan2(0, 0) is an ordinary 0. Only phi is lost,
// so r is the value to test before using it.
TEST(SphVector, ZeroVectorHasUndefinedPolarAngle) {
    const SphVector s(Vector3(0, 0, 0));
    EXPECT_EQ(s.r, 0.0f);
    EXPECT_EQ(s.theta, 0.0f);
    EXPECT_TRUE(std::isnan(s.phi));
}

TEST(Vector, StreamOutputUsesStreamFormatting) {
    std::ostringstream os;
    os << Vector3(1, 2.5f, -3);
    EXPECT_EQ(os.str(), "[1 2.5 -3]");
    std::ostringstream fixed;
    fixed.setf(std::ios::fixed);
    fixed.precision(1);
    // The flags set on the stream hold for both vectors. 0.25 lies exactly between 0.2 and 0.3 and
    // is printed with the even digit.
    fixed << Vector2(0.25f, 1) << Vector4(1, 2, 3, 4);
    EXPECT_EQ(fixed.str(), "[0.2 1.0][1.0 2.0 3.0 4.0]");
}

}  // namespace
