// test_plainmath.cpp — the plain matrix, basis, quaternion and ray routines, checked against
// worked values and against the Matrix4x4 / Quaternion classes they mirror (linking both
// libraries into this one program also shows their names do not collide).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "math/matrix.h"
#include "math/quat.h"
#include "plainmath/basis_c.h"
#include "plainmath/matrix_c.h"
#include "plainmath/quat_c.h"
#include "plainmath/ray_c.h"

namespace {

// Runs the plain routines on float[4][4] arrays and small structs, then compares them with
// hand-worked numbers or with what the classes compute from the same input. The transform routines
// multiply into the matrix they are given, so a test starts from set_identity to see the transform
// alone, or from fill_sample to see the order of multiplication. Points are column vectors, with
// the translation in the fourth column. Plain quaternions keep the scalar last, in w, whereas the
// Quaternion class takes it first.
const float quarter = float(M_PI / 2);

// Has to run before a transform whenever the transform alone is wanted, because a local array
// starts with indeterminate values.
void set_identity(float m[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

// An eps of 0 demands equal values, though 0 and −0 still pass as equal. EXPECT_NEAR does not stop
// the test, so one call reports each element that is off, with its row and column.
void expect_matrix(const float (&m)[4][4], const float (&want)[4][4], float eps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], want[r][c], eps) << "[" << r << "][" << c << "]";
}

void expect_vec3(vec3_t v, float x, float y, float z, float eps = 2e-6f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

void expect_vec4(vec4_t v, float x, float y, float z, float w, float eps = 2e-6f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
    EXPECT_NEAR(v.w, w, eps);
}

// A matrix with no zero element, so that a product in the wrong order shows.
void fill_sample(float m[4][4]) {
    // Gives the same values at each call, so refilling restores a matrix that an in-place routine
    // has overwritten. For example, [0][0] is 1 · 0.25 + 3 = 3.25 and [0][1] is 2 · −0.5 = −1.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = float(r * 4 + c + 1) * (c % 2 ? -0.5f : 0.25f) + float(r == c) * 3;
}

// Captures what a routine writes to a C stream.
template <typename F>
std::string printed(F&& write) {
    // The temporary file is open for both writing and reading and vanishes when closed. The
    // position after the write gives the length of the text.
    std::FILE* f = std::tmpfile();
    write(f);
    std::string text(size_t(std::ftell(f)), '\0');
    // C requires repositioning between writing and reading on one stream; without it the read
    // would also start at the end of the text.
    std::rewind(f);
    const size_t got = std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    text.resize(got);
    return text;
}

TEST(PlainMatrix, RotateZExample) {
    float m[4][4];
    set_identity(m);
    m4_rotate_z(m, 0.7f);
    // cos 0.7 = 0.7648 and sin 0.7 = 0.6442. The minus sign sits in the first row, so the x axis,
    // read from the first column, turns towards +y.
    const float want[4][4] = {{0.7648422f, -0.6442177f, 0, 0}, {0.6442177f, 0.7648422f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    expect_matrix(m, want, 1e-6f);
}

// Applies each transform once to the identity, which checks the transform itself, and once to the
// sample, which checks that the result is sample · transform and not the reverse.
TEST(PlainMatrix, TransformsMultiplyOnTheRightLikeTheClass) {
    float sample[4][4];
    fill_sample(sample);
    Matrix4x4 rz;
    rz.set_rotation(Vector3(0, 0, 0.7f));
    Matrix4x4 rxyz;
    rxyz.set_rotation(Vector3(0.3f, -0.7f, 1.1f));
    Matrix4x4 axis;
    // The axis has to be of unit length: (1, 2, −2) has length 3, hence the factor. The class
    // takes the axis before the angle, the plain routine the angle before the axis.
    axis.set_rotation(Vector3(1, 2, -2) * (1.0f / 3.0f), 0.9f);
    Matrix4x4 tr;
    tr.set_translation(Vector3(5, 6, 7));
    Matrix4x4 rx, ry;
    rx.set_rotation(Vector3(0.4f, 0, 0));
    ry.set_rotation(Vector3(0, -1.3f, 0));

    // apply is a plain function pointer, so its lambdas cannot capture anything. The angles and
    // offsets are therefore written out again there and have to be changed together with the class
    // matrices above.
    struct Case {
        const char* name;
        void (*apply)(float m[4][4]);
        Matrix4x4 t;
    };
    const Case cases[] = {
        {"translate", [](float m[4][4]) { m4_translate(m, 5, 6, 7); }, tr},
        {"rotate_x", [](float m[4][4]) { m4_rotate_x(m, 0.4f); }, rx},
        {"rotate_y", [](float m[4][4]) { m4_rotate_y(m, -1.3f); }, ry},
        {"rotate_z", [](float m[4][4]) { m4_rotate_z(m, 0.7f); }, rz},
        {"rotate (Euler)", [](float m[4][4]) { m4_rotate(m, 0.3f, -0.7f, 1.1f); }, rxyz},
        {"rotate_axis", [](float m[4][4]) { m4_rotate_axis(m, 0.9f, 1.0f / 3, 2.0f / 3, -2.0f / 3); }, axis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float id[4][4];
        set_identity(id);
        c.apply(id);
        expect_matrix(id, c.t.m, 1e-6f);  // from the identity: the transform itself

        float m[4][4];
        // The sample is filled afresh for each case, since apply overwrites m; the separate copy
        // in sample stays untouched for the expected product.
        fill_sample(m);
        c.apply(m);
        const Matrix4x4 want = Matrix4x4(sample) * c.t;
        // The tolerance is wider than for the identity because the sums contain larger terms, such
        // as −7 · 6 = −42 in the translation case, and their rounding errors grow with them.
        expect_matrix(m, want.m, 2e-5f);
    }
    float id[4][4];
    set_identity(id);
    m4_translate(id, 5, 6, 7);
    EXPECT_EQ(id[0][3], 5.0f);
    EXPECT_EQ(id[1][3], 6.0f);
    EXPECT_EQ(id[2][3], 7.0f);
    EXPECT_EQ(id[3][3], 1.0f);
}

// Turns the same points in two ways, by the matrix made from q and by q itself, so a transposed
// matrix, which turns backwards, would fail. The axis (2, 3, 6) / 7 has unit length, as 4 + 9 + 36
// = 49.
TEST(PlainMatrix, RotateQuatTurnsVectorsLikeTheQuaternion) {
    const vec4_t q = quat_rotate(vec4_t{0, 0, 0, 1}, 0.8f, 2.0f / 7, 3.0f / 7, 6.0f / 7);
    float m[4][4];
    set_identity(m);
    m4_rotate_quat(m, q);
    const vec3_t probes[] = {{1, 0, 0}, {0, 1, 0}, {0.5f, -2, 3}};
    for (const vec3_t& p : probes) {
        // A point enters the quaternion product as a pure quaternion, with w = 0.
        const vec4_t turned = quat_rotate_quat(vec4_t{p.x, p.y, p.z, 0}, q);
        const float x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z;
        const float y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z;
        const float z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z;
        expect_vec3(vec3_t{x, y, z}, turned.x, turned.y, turned.z, 4e-6f);
    }
    EXPECT_EQ(m[3][3], 1.0f);
    EXPECT_EQ(m[0][3], 0.0f);
    // Multiplied on the right: a translation already in m moves the turned points.
    m4_translate(m, 1, 0, 0);
    float t[4][4];
    set_identity(t);
    m4_translate(t, 1, 0, 0);
    // With the factors reversed, (1, 0, 0) would first move to (2, 0, 0) and then turn to (0, 2,
    // 0), so both checks below would fail.
    m4_rotate_quat(t, quat_rotate(vec4_t{0, 0, 0, 1}, quarter, 0, 0, 1));
    EXPECT_NEAR(t[0][0] * 1 + t[0][3], 1.0f, 1e-6f);  // (1, 0, 0) turns to (0, 1, 0), then + (1, 0, 0)
    EXPECT_NEAR(t[1][0] * 1 + t[1][3], 1.0f, 1e-6f);
}

TEST(PlainMatrix, ConversionsBetweenSizes) {
    const float a[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    float m[4][4];
    // Filling with 99 first exposes any element that m3_to_m4 leaves unwritten.
    for (auto& row : m)
        for (float& e : row) e = 99;
    m3_to_m4(m, a);
    // The added row and column are entirely zero, including [3][3]. The result is therefore
    // singular and drops translations, so it cannot serve as an affine transform as it stands.
    const float want[4][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 0}};
    expect_matrix(m, want, 0.0f);
    float back[3][3];
    float big[4][4];
    fill_sample(big);
    m4_to_m3(back, big);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(back[r][c], big[r][c]);
}

// Passing one array as both source and destination has to give the same result as two separate
// arrays, which a routine writing elements before it has read them would not do. Zero tolerance
// against the class also means that reordering the arithmetic in one of the two libraries can fail
// these checks.
TEST(PlainMatrix, TransposeAdjointInverseAllowInPlace) {
    float m[4][4];
    fill_sample(m);
    const Matrix4x4 ref(m);

    float t[4][4];
    m4_transpose(t, m);
    expect_matrix(t, ref.transposed().m, 0.0f);
    m4_transpose(t, t);
    expect_matrix(t, ref.m, 0.0f);

    EXPECT_EQ(m4_determinant(m), ref.determinant());
    float adj[4][4];
    m4_adjoint(adj, m);
    expect_matrix(adj, ref.adjoint().m, 0.0f);
    float same[4][4];
    // Needs its own fill, because the call below overwrites its input; ref keeps the values from
    // before.
    fill_sample(same);
    m4_adjoint(same, same);
    expect_matrix(same, ref.adjoint().m, 0.0f);

    float inv[4][4];
    m4_inverse(inv, m);
    expect_matrix(inv, ref.inverse().m, 0.0f);
    fill_sample(same);
    m4_inverse(same, same);
    expect_matrix(same, ref.inverse().m, 0.0f);

    float diag[4][4];
    set_identity(diag);
    // The diagonal becomes 2, 3, 4, 5, whose product is 120.
    for (int i = 0; i < 4; ++i) diag[i][i] = float(i + 2);
    EXPECT_EQ(m4_determinant(diag), 120.0f);
}

TEST(PlainMatrix, InverseTimesMatrixIsIdentity) {
    // A fixed seed repeats the same trials from run to run, so a failure can be reproduced.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int trial = 0; trial < 200; ++trial) {
        float m[4][4], inv[4][4];
        // Diagonal elements lie between 3 and 5, while the other three in a row add up to at most
        // 3 in magnitude. This steers the trials away from nearly singular matrices, whose
        // inverses would exceed the tolerance through rounding alone.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = u(rng) + (r == c ? 4.0f : 0.0f);
        m4_inverse(inv, m);
        const Matrix4x4 product = Matrix4x4(m) * Matrix4x4(inv);
        expect_matrix(product.m, Matrix4x4::identity.m, 1e-5f);
    }
}

TEST(PlainMatrix, SingularInverseIsNotFinite) {
    float m[4][4];
    const float a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    m3_to_m4(m, a);  // [3][3] = 0: singular
    EXPECT_EQ(m4_determinant(m), 0.0f);
    m4_inverse(m, m);
    // Accepts infinity as well as not-a-number. The routine reports no failure, so the determinant
    // has to be looked at beforehand if the matrix may be singular.
    EXPECT_FALSE(std::isfinite(m[0][0]));
}

TEST(PlainMatrix, PrintFormats) {
    // The float nearest 123456.789 is 123456.7890625, which prints as 123456.78906 and fills all
    // but one place of the 13-character column.
    const float a[3][3] = {{1, 0, 0}, {0, -2.5f, 0}, {0, 0, 123456.789f}};
    EXPECT_EQ(printed([&](std::FILE* f) { m3_print(f, a); }),
              "[      1.00000      0.00000      0.00000 ]\n"
              "[      0.00000     -2.50000      0.00000 ]\n"
              "[      0.00000      0.00000 123456.78906 ]\n");
    float m[4][4];
    set_identity(m);
    m4_translate(m, 5, 6, 7);
    const std::string text = printed([&](std::FILE* f) { m4_print(f, m); });
    // A row is 1 + 4 · 13 + 3 = 56 characters, counting the opening bracket, four columns, and the
    // closing space, bracket and newline.
    EXPECT_EQ(text.substr(0, 56), "[      1.00000      0.00000      0.00000      5.00000 ]\n");
    EXPECT_EQ(text.size(), 4u * 56u);
}

TEST(PlainBasis, MatrixFromDirection) {
    float m[4][4];
    // The direction need not have unit length, as it is normalised into k. In this example i and j
    // have length 0.7071, so the result is not a pure rotation.
    basis_matrix_dir(m, vec3_t{1, 1, 0});
    const float h = 0.7071068f;
    // Columns i = (0, 0, −h), j = (−0.5, 0.5, 0), k = (h, h, 0), fourth row all ones.
    const float want[4][4] = {{0, -0.5f, h, 0}, {0, 0.5f, h, 0}, {-h, 0, 0, 0}, {1, 1, 1, 1}};
    expect_matrix(m, want, 1e-6f);

    basis_matrix(m, vec3_t{1, 2, 3}, vec3_t{4, 5, 6}, vec3_t{7, 8, 9});
    const float cols[4][4] = {{1, 4, 7, 0}, {2, 5, 8, 0}, {3, 6, 9, 0}, {1, 1, 1, 1}};
    expect_matrix(m, cols, 0.0f);
}

TEST(PlainQuat, ProductRotationAndConjugation) {
    const vec4_t p{2, 3, 4, 1}, q{20, 30, 40, 10};
    // The vector parts are parallel, so their cross product vanishes: 1 · (20, 30, 40) + 10 · (2,
    // 3, 4) = (40, 60, 80) and w = 10 − (40 + 90 + 160) = −280. Swapping the factors would not
    // show here, which is why the order is checked separately below.
    expect_vec4(quat_mul(p, q), 40, 60, 80, -280, 0.0f);

    const vec4_t base{0.1f, -0.3f, 0.2f, 0.9f};
    const vec4_t r = quat_rotate(base, quarter, 0, 0, 1);
    const float h = std::sqrt(0.5f);
    const vec4_t turn{0, 0, h, h};
    const vec4_t right = quat_mul(base, turn);
    expect_vec4(r, right.x, right.y, right.z, right.w, 1e-6f);
    // The new turn is the right-hand factor. Multiplied on the left, x would be about 0.28 instead
    // of −0.14, so this confirms that the inputs can tell the orders apart.
    const vec4_t left = quat_mul(turn, base);
    EXPECT_GT(std::fabs(left.x - r.x), 1e-2f);

    // Conjugating the pure quaternion (1, 0, 0; 0) by the quarter turn about z gives y.
    expect_vec4(quat_rotate_quat(vec4_t{1, 0, 0, 0}, turn), 0, 1, 0, 0);
    // The same as the class: r·q·conjugate(r).
    Quaternion cq(base.w, base.x, base.y, base.z);
    cq.rotate(Quaternion(h, 0, 0, h));
    expect_vec4(quat_rotate_quat(base, turn), cq.v.x, cq.v.y, cq.v.z, cq.s, 1e-6f);
}

TEST(PlainQuat, SlerpEndsAndLongArc) {
    const vec4_t a{0, 0, 0, 1};
    const float h = std::sqrt(0.5f);
    const vec4_t b{0, 0, h * 0.5f, h * 0.5f};  // half length: the ends come back normalised
    expect_vec4(quat_slerp(a, b, 0), 0, 0, 0, 1);
    expect_vec4(quat_slerp(a, b, 1), 0, 0, h, h);
    // The dot product with a is −0.6, so the ends lie about 127 degrees apart. Slerp keeps to that
    // arc and does not negate one end to take the shorter way, so the midpoint is (0.894, 0, 0,
    // 0.447).
    const vec4_t far{0.8f, 0, 0, -0.6f};
    const float half = std::acos(-0.6f) / 2;
    expect_vec4(quat_slerp(a, far, 0.5f), std::sin(half), 0, 0, std::cos(half));
    // Equal ends enclose a zero angle, whose sine is the divisor, giving 0 / 0. A caller that may
    // pass equal ends has to handle that case itself.
    EXPECT_TRUE(std::isnan(quat_slerp(a, a, 0.5f).w));
}

// Four decimals, so 0.123456 rounds to 0.1235, with the scalar after the bracket and no newline at
// the end.
TEST(PlainQuat, PrintFormat) {
    EXPECT_EQ(printed([](std::FILE* f) { quat_print(f, vec4_t{1, -0.5f, 0.123456f, 0.25f}); }),
              "([ 1.0000 -0.5000 0.1235 ] 0.2500)");
}

TEST(PlainRay, TransformMovesBothPoints) {
    // The second member is a point on the ray, not a direction, so a translation has to move it
    // too.
    const ray_t ray{{1, 2, 3}, {4, 6, 8}};
    float m[4][4];
    set_identity(m);
    m4_translate(m, 5, 6, 7);
    const ray_t moved = ray_transform(ray, m);
    expect_vec3(moved.origin, 6, 8, 10, 0.0f);
    expect_vec3(moved.target, 9, 12, 15, 0.0f);

    set_identity(m);
    m4_rotate_z(m, quarter);
    const ray_t turned = ray_transform(ray, m);
    expect_vec3(turned.origin, -2, 1, 3);
    expect_vec3(turned.target, -6, 4, 8, 4e-6f);
    // The fourth row is never read.
    m[3][0] = m[3][1] = m[3][2] = m[3][3] = 1;
    expect_vec3(ray_transform(ray, m).target, turned.target.x, turned.target.y, turned.target.z, 0.0f);
}

}  // namespace
