// test_quat_basis_ray.cpp — quaternion products, rotation conventions and slerp; bases from a
// direction and their rotations; the ray's refraction-index stack and transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "math/basis.h"
#include "math/quat.h"
#include "math/ray.h"
#include "tests/math/near.h"

namespace {

// Pins down the sign, order and scaling conventions of quaternions, bases and rays with inputs
// small enough to check by hand, because a swapped factor or a transposed matrix still gives a
// plausible rotation. Vectors turned by a quaternion serve as the reference against which matrices
// and composed turns are compared, and the basis tests then require four ways of rotating to
// agree. The ray tests change the static Ray::env_ior, so they run in a fixture that restores it.
// A tolerance of 0.0f demands equality; wider ones are for results that pass through sines, roots
// or divisions.
const float quarter = float(M_PI / 2);

void expect_quat(const Quaternion& q, float s, float x, float y, float z, float eps = mt::tol) {
    EXPECT_NEAR(q.s, s, eps);
    mt::expect_near(q.v, x, y, z, eps);
}

TEST(Quaternion, ConstructorsOrderTheirArguments) {
    expect_quat(Quaternion(), 1, 0, 0, 0, 0.0f);
    expect_quat(Quaternion(2.0f, Vector3(3, 4, 5)), 2, 3, 4, 5, 0.0f);  // float first: components
    expect_quat(Quaternion(2, 3, 4, 5), 2, 3, 4, 5, 0.0f);
    expect_quat(Quaternion(vec4_t{1, 2, 3, 4}), 4, 1, 2, 3, 0.0f);      // w is the scalar
    // The constructor halves the angle: a quarter turn stores cos 45° and sin 45°, both 0.7071.
    // The axis is scaled as given, so the length-2 axis below doubles the vector part to 1.4142.
    expect_quat(Quaternion(Vector3(0, 0, 1), quarter), 0.7071068f, 0, 0, 0.7071068f);
    expect_quat(Quaternion(Vector3(0, 0, 2), quarter), 0.7071068f, 0, 0, 1.4142136f);  // not normalised
    Quaternion q(5, 6, 7, 8);
    q.set_rotation(Vector3(1, 0, 0), float(M_PI));
    expect_quat(q, 0, 1, 0, 0);
    q.reset_identity();
    expect_quat(q, 1, 0, 0, 0, 0.0f);
}

TEST(Quaternion, HamiltonProductAndAlgebra) {
    const Quaternion p(1, 2, 3, 4), q(10, 20, 30, 40);
    // Scalar: 1*10 - (2*20 + 3*30 + 4*40) = -280. The vector parts are parallel, so their cross
    // product vanishes and this line cannot detect swapped factors; the unit products that follow
    // do.
    expect_quat(p * q, -280, 40, 60, 80, 0.0f);
    // Not commutative: the cross term changes sign.
    expect_quat(Quaternion(0, 1, 0, 0) * Quaternion(0, 0, 1, 0), 0, 0, 0, 1, 0.0f);
    expect_quat(Quaternion(0, 0, 1, 0) * Quaternion(0, 1, 0, 0), 0, 0, 0, -1, 0.0f);
    Quaternion r = p;
    r *= q;
    expect_quat(r, -280, 40, 60, 80, 0.0f);
    expect_quat(p + q, 11, 22, 33, 44, 0.0f);
    expect_quat(q - p, 9, 18, 27, 36, 0.0f);
    expect_quat(-p, -1, -2, -3, -4, 0.0f);
    r = p;
    r += q;
    r -= p;
    expect_quat(r, 10, 20, 30, 40, 0.0f);
    expect_quat(p.conjugate(), 1, -2, -3, -4, 0.0f);
    EXPECT_EQ(p.length_sq(), 30.0f);
    EXPECT_NEAR(p.length(), std::sqrt(30.0f), 1e-6f);
    expect_quat(Quaternion(0, 3, 0, 4).normalized(), 0, 0.6f, 0, 0.8f);
}

TEST(Quaternion, InverseHoldsAtAnyLength) {
    const Quaternion p(1, 2, 3, 4);
    // The inverse has to divide the conjugate by the squared length, here 30. Dividing by the
    // length alone would leave a scalar of about 5.48 instead of 1.
    expect_quat(p * p.inverse(), 1, 0, 0, 0, 1e-6f);
    expect_quat(p.inverse() * p, 1, 0, 0, 0, 1e-6f);
    const Quaternion zero(0, 0, 0, 0);
    // A zero quaternion has no inverse and the result is NaN rather than an error, so callers must
    // rule out zero length themselves.
    EXPECT_TRUE(std::isnan(zero.inverse().s));
}

TEST(Quaternion, QuarterTurnAboutZ) {
    const Quaternion q(Vector3(0, 0, 1), quarter);
    mt::expect_near(Vector3(1, 0, 0).transformed(q), 0, 1, 0);
    Vector3 v(0, 1, 0);
    v.transform(q);
    mt::expect_near(v, -1, 0, 0);
    // The matrix is the transpose of the vector rotation: it turns the other way.
    const float want[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    const Matrix3x3 m = q.get_rotation_matrix();
    mt::expect_near(m, want);
    mt::expect_near(Vector3(1, 0, 0).transformed(m), 0, -1, 0);
}

TEST(Quaternion, MatrixIsTransposeOfVectorRotation) {
    const Quaternion q = Quaternion(0.9f, 0.1f, -0.3f, 0.2f).normalized();
    // This local shares its name with the namespace mt. The mt:: call below still compiles because
    // lookup before :: ignores variables.
    const Matrix3x3 mt = q.get_rotation_matrix().transposed();
    const Vector3 probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, -2, 1.5f}};
    for (const Vector3& p : probes) {
        const Vector3 a = p.transformed(q), b = p.transformed(mt);
        mt::expect_near(a, b.x, b.y, b.z, 4e-6f);
    }
}

TEST(Quaternion, RotateMultipliesOnTheRight) {
    const Quaternion q(0.9f, 0.1f, -0.3f, 0.2f);
    const Vector3 axis = Vector3(1, 2, -1).normalized();
    const Quaternion r(axis, 0.8f);
    Quaternion rotated = q;
    rotated.rotate(axis, 0.8f);
    const Quaternion right = q * r, left = r * q;
    // Exact equality holds only while rotate does the same arithmetic as q * r. The next check
    // proves that the two orders really differ for this input, so the match is meaningful.
    expect_quat(rotated, right.s, right.v.x, right.v.y, right.v.z, 0.0f);
    EXPECT_GT(std::fabs(right.v.x - left.v.x) + std::fabs(right.v.y - left.v.y), 1e-3f);

    // Conjugation by a quarter turn about z turns the vector part of q with it.
    Quaternion pure(0, 1, 0, 0);
    // Passing a quaternion conjugates, unlike the axis-and-angle overload, which multiplies on the
    // right. A plain right product would give (0, 0.7071, -0.7071, 0) here.
    pure.rotate(Quaternion(Vector3(0, 0, 1), quarter));
    expect_quat(pure, 0, 0, 1, 0);

    // The new turn acts first, as with matrices: x about z to y, then about x to z.
    Quaternion seq(Vector3(1, 0, 0), quarter);
    seq.rotate(Vector3(0, 0, 1), quarter);
    // In the opposite order x would stay put under the turn about x and then go to y, so ending at
    // z settles which turn acts first.
    mt::expect_near(Vector3(1, 0, 0).transformed(seq), 0, 0, 1);
}

TEST(Quaternion, UnitRotationKeepsLengths) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int trial = 0; trial < 200; ++trial) {
        // The seed is fixed, but the order in which these arguments are evaluated is not, so
        // compilers may assign the draws to different components. The checks must therefore hold
        // for any draw.
        const Quaternion q = Quaternion(u(rng), u(rng), u(rng), u(rng)).normalized();
        const Vector3 v(u(rng), u(rng), u(rng));
        const Vector3 r = v.transformed(q);
        EXPECT_NEAR(r.length(), v.length(), 1e-5f * (1.0f + v.length()));
        // A non-unit quaternion rotates just the same, thanks to the true inverse.
        const Vector3 r2 = v.transformed(Quaternion(q.s * 3, q.v * 3));
        // With the conjugate in place of the inverse, r2 would come out nine times too long, the
        // square of the factor 3.
        mt::expect_near(r2, r.x, r.y, r.z, 2e-5f * (1.0f + v.length()));
    }
}

TEST(Quaternion, SlerpEndsAndNoShorterArc) {
    const Quaternion p(1, 0, 0, 0);
    const Quaternion unit(Vector3(0, 0, 1), quarter);
    const Quaternion q(unit.s * 0.9f, unit.v * 0.9f);  // ends come back normalised
    expect_quat(slerp(p, q, 0), 1, 0, 0, 0);
    expect_quat(slerp(p, q, 1), unit.s, unit.v.x, unit.v.y, unit.v.z);
    const float eighth = float(M_PI / 8);
    // The quarter turn lies 45° from the identity in quaternion space, half its turning angle, so
    // the midpoint is at pi/8.
    expect_quat(slerp(p, unit, 0.5f), std::cos(eighth), 0, 0, std::sin(eighth));

    // With a negative dot product neither end is flipped: the midpoint of (1; 0) and
    // (−0.6; 0.8, 0, 0) lies on the long arc between them.
    const Quaternion a(1, 0, 0, 0), b(-0.6f, 0.8f, 0, 0);
    const Quaternion mid = slerp(a, b, 0.5f);
    const float half = std::acos(-0.6f) / 2;
    // The dot product is -0.6, an angle of about 126.9°, so the midpoint is near (0.447; 0.894, 0,
    // 0). Flipping b to take the shorter arc would give about (0.894; -0.447, 0, 0).
    expect_quat(mid, std::cos(half), std::sin(half), 0, 0);
    expect_quat(slerp(a, b, 1), -0.6f, 0.8f, 0, 0);
}

TEST(Quaternion, SlerpWithItselfIsNotANumber) {
    const Quaternion q(1, 0, 0, 0);
    // Equal ends enclose a zero angle, whose sine is zero, and the usual slerp weights divide by
    // that sine. Callers must handle coinciding ends before interpolating.
    EXPECT_TRUE(std::isnan(slerp(q, q, 0.5f).s));
}

TEST(Quaternion, StreamOutput) {
    std::ostringstream os;
    os << Quaternion() << ' ' << Quaternion(0.5f, 1, -2, 2.5f);
    EXPECT_EQ(os.str(), "(1, [0 0 0]) (0.5, [1 -2 2.5])");
}

TEST(Basis, FromDirection) {
    struct Case {
        const char* name;
        Vector3 dir, i, j;
    };
    // The expected axes follow i = (0, 1, 0) x dir and j = dir x i, with k = dir unscaled. For (0,
    // 0, 2) that gives i = (2, 0, 0) and j = (0, 4, 0), so lengths grow with the input; a
    // direction parallel to y makes both products zero.
    const Case cases[] = {
        {"along z, not normalised", {0, 0, 2}, {2, 0, 0}, {0, 4, 0}},
        {"along x", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"along y collapses", {0, 3, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Both flag values must give identical axes for these directions.
        for (bool flag : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (flag ? " (flag)" : ""));
            const Basis b(c.dir, flag);
            mt::expect_near(b.i, c.i.x, c.i.y, c.i.z, 0.0f);
            mt::expect_near(b.j, c.j.x, c.j.y, c.j.z, 0.0f);
            mt::expect_near(b.k, c.dir.x, c.dir.y, c.dir.z, 0.0f);
        }
    }
}

TEST(Basis, RotationsAgree) {
    Basis euler, axis_angle, by_matrix, by_quat;
    euler.rotate(0, 0, quarter);
    axis_angle.rotate(Vector3(0, 0, 1), quarter);
    Matrix4x4 m;
    // A matrix built from angles turns the same way as the quaternion, in contrast to the one from
    // get_rotation_matrix, which turns the opposite way.
    m.set_rotation(Vector3(0, 0, quarter));
    by_matrix.rotate(m);
    by_quat.rotate(Quaternion(Vector3(0, 0, 1), quarter));
    for (const Basis* b : {&euler, &axis_angle, &by_matrix, &by_quat}) {
        mt::expect_near(b->i, 0, 1, 0);
        mt::expect_near(b->j, -1, 0, 0);
        mt::expect_near(b->k, 0, 0, 1);
    }
    // A matrix's translation reaches every axis.
    Basis moved;
    Matrix4x4 t;
    t.set_translation(Vector3(1, 2, 3));
    moved.rotate(t);
    // The default k of (0, 0, 1) becomes (1, 2, 4): axes are transformed like points, so a matrix
    // meant only to turn a basis must carry no translation.
    mt::expect_near(moved.k, 1, 2, 4, 0.0f);
}

TEST(Basis, RotationMatrixHasTheAxesAsColumns) {
    const Basis b(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9));
    const float want[3][3] = {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}};
    mt::expect_near(b.create_rotation_matrix(), want, 0.0f);
    const Basis d;
    mt::expect_near(d.create_rotation_matrix(), Matrix3x3::identity.m, 0.0f);
}

// env_ior is shared: every test that changes it puts 1.0 back.
struct RayTest : ::testing::Test {
    // GoogleTest runs this even after a failed assertion, so a changed index cannot reach the next
    // test.
    void TearDown() override { Ray::env_ior = 1.0f; }
};

TEST_F(RayTest, StartsInTheEnvironment) {
    const Ray r;
    EXPECT_TRUE(r.ior_stack.empty());
    EXPECT_EQ(r.weight, 1.0f);
    EXPECT_EQ(r.aux, 0u);
    EXPECT_EQ(r.ior, 1.0f);
    mt::expect_near(r.origin, 0, 0, 0, 0.0f);
    const Ray p(Vector3(1, 2, 3), Vector3(4, 5, 6));
    mt::expect_near(p.target, 4, 5, 6, 0.0f);
    EXPECT_EQ(p.ior, 1.0f);
}

TEST_F(RayTest, StackSequenceFollowsEnvironmentChanges) {
    // This must precede the construction of the ray, which copies the environment's index into ior
    // at that moment.
    Ray::env_ior = 1.0003f;
    Ray r;
    EXPECT_EQ(r.ior, 1.0003f);
    struct Step {
        const char* what;
        float enter;  // 0: leave
        float ior;
        size_t depth;
    };
    const Step steps[] = {
        {"enter glass", 1.5f, 1.5f, 1},     {"enter water", 1.33f, 1.33f, 2},
        {"leave water", 0, 1.5f, 1},        {"leave glass", 0, 1.0003f, 0},
        {"leave on empty", 0, 1.0003f, 0},  {"enter again", 1.5f, 1.5f, 1},
    };
    // Leaving pops the current medium and exposes the one beneath, so water gives way to glass at
    // 1.5; popping the last entry falls back to env_ior. Leaving with nothing on the stack changes
    // neither ior nor depth.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.enter != 0) r.enter(s.enter);
        else r.leave();
        EXPECT_EQ(r.ior, s.ior);
        EXPECT_EQ(r.ior_stack.size(), s.depth);
    }
    // The environment changes while the ray is inside: leaving reads the new value.
    Ray::env_ior = 1.2f;
    EXPECT_EQ(r.ior, 1.5f);
    r.leave();
    EXPECT_EQ(r.ior, 1.2f);
    // An empty stack keeps the ior it had even when the environment changes again.
    Ray::env_ior = 1.7f;
    r.leave();
    EXPECT_EQ(r.ior, 1.2f);
}

TEST_F(RayTest, DeepStackGrows) {
    Ray r;
    for (int i = 1; i <= 1000; ++i) r.enter(float(i));
    for (int i = 1000; i > 1; --i) {
        EXPECT_EQ(r.ior, float(i));
        r.leave();
    }
    // The loop stops with one entry left, so this 1.0 is the first value entered, not the
    // environment's equal index.
    EXPECT_EQ(r.ior, 1.0f);
}

TEST_F(RayTest, TransformMovesBothPointsAndKeepsTheStack) {
    Ray r(Vector3(1, 2, 3), Vector3(4, 6, 8));
    r.enter(1.5f);
    r.weight = 0.25f;
    r.aux = 77;

    Matrix4x4 t;
    t.set_translation(Vector3(5, 6, 7));
    const Ray moved = r.transformed(t);
    mt::expect_near(moved.origin, 6, 8, 10, 0.0f);
    // The target is a point, not a direction, so the translation shifts it too: (4, 6, 8) + (5, 6,
    // 7) = (9, 12, 15).
    mt::expect_near(moved.target, 9, 12, 15, 0.0f);
    EXPECT_EQ(moved.weight, 0.25f);
    EXPECT_EQ(moved.aux, 77u);
    EXPECT_EQ(moved.ior, 1.5f);
    // The first ray is unchanged, and the copies' stacks are independent.
    mt::expect_near(r.origin, 1, 2, 3, 0.0f);
    Ray copy = r.transformed(t);
    copy.enter(2.0f);
    copy.leave();
    // The second leave removes the 1.5 entry the copy inherited. Were the stack shared, r would
    // lose its entry as well and the next two checks would fail.
    copy.leave();
    EXPECT_EQ(r.ior_stack.size(), 1u);
    EXPECT_EQ(r.ior, 1.5f);

    Matrix4x4 rot;
    rot.set_rotation(Vector3(0, 0, quarter));
    r.transform(rot);
    // A quarter turn about z maps (x, y) to (-y, x), so (1, 2, 3) becomes (-2, 1, 3). The
    // tolerance absorbs the rounding of the angle and its sine and cosine.
    mt::expect_near(r.origin, -2, 1, 3, 1e-6f);
    mt::expect_near(r.target, -6, 4, 8, 2e-6f);
    EXPECT_EQ(r.ior_stack.size(), 1u);
}

}  // namespace
