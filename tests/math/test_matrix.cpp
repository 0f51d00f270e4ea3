// test_matrix.cpp — matrix storage, rotation conventions (the tunnel's view axes depend on
// them bit for bit), combination order, inverses and printing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "math/matrix.h"
#include "tests/math/near.h"

namespace {

// Built while the program starts, before main: must already see the identities.
const Matrix3x3 static_m3;
const Matrix4x4 static_m4;

TEST(Matrix, DefaultIsIdentityEvenDuringStaticInitialisation) {
    const float id3[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float id4[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    mt::expect_near(static_m3, id3, 0.0f);
    mt::expect_near(static_m4, id4, 0.0f);
    mt::expect_near(Matrix3x3::identity, id3, 0.0f);
    mt::expect_near(Matrix4x4::identity, id4, 0.0f);
    static_assert(Matrix4x4::identity.m[3][3] == 1.0f, "identity is a compile-time constant");
}

TEST(Matrix, StorageIsRowByRow) {
    const float a[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const Matrix3x3 m(a);
    EXPECT_EQ(reinterpret_cast<const float*>(m.m)[5], 6.0f);  // (3·r + c)-th float
    mt::expect_near(Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9), a, 0.0f);

    const Matrix4x4 big(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const float block[3][3] = {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}};
    mt::expect_near(Matrix3x3(big), block, 0.0f);
    const float widened[4][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 1}};
    mt::expect_near(Matrix4x4(m), widened, 0.0f);
}

TEST(Matrix, EulerRotationExample) {
    Matrix3x3 m;
    m.set_rotation(Vector3(0.3f, -0.7f, 1.1f));
    const float want[3][3] = {{0.3469294f, -0.6816330f, -0.6442177f},
                              {0.7650476f, 0.6030044f, -0.2260263f},
                              {0.5425331f, -0.4144420f, 0.7306816f}};
    mt::expect_near(m, want);
    mt::expect_near(Vector3(1, 0, 0).transformed(m), 0.3469294f, 0.7650476f, 0.5425331f);

    Matrix3x3 z;
    z.set_rotation(Vector3(0, 0, 1));
    mt::expect_near(Vector3(1, 0, 0).transformed(z), 0.5403023f, 0.8414710f, 0);
}

// (Rx·Ry)·Rz in single precision, with the zero terms of the full products dropped (they are
// exact). The grouping Rx·(Ry·Rz) rounds several elements differently.
Matrix3x3 euler_reference(float ax, float ay, float az) {
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    const float sxsy = sx * sy, cxsy = cx * sy;
    return Matrix3x3(cy * cz, cy * -sz, sy,
                     sxsy * cz + cx * sz, sxsy * -sz + cx * cz, -(sx * cy),
                     -cxsy * cz + sx * sz, -cxsy * -sz + sx * cz, cx * cy);
}

TEST(Matrix, EulerRotationIsBitExact) {
    const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {0.25f, -0.125f, 1}, {2.5f, 1.9f, 1}, {-1.3f, 0.6f, -2.2f}};
    for (const auto& a : angles) {
        Matrix3x3 m;
        m.set_rotation(Vector3(a[0], a[1], a[2]));
        const Matrix3x3 want = euler_reference(a[0], a[1], a[2]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(m.m[r][c], want.m[r][c]) << a[0] << "," << a[1] << "," << a[2] << " [" << r << "][" << c << "]";
    }
}

TEST(Matrix, TunnelAxesAreColumnsOfTheRotation) {
    // The tunnel turns its two angles into (rx, ry, 1) and reads two transformed axes.
    const Vector2 turns[] = {{0, 0}, {0.4f, -1.2f}, {3.0f, 2.0f}};
    for (const Vector2& t : turns) {
        Matrix3x3 m;
        m.set_rotation(t);  // the Vector2 widens with z = 1
        const Vector3 dir = Vector3(0, 0, 1).transformed(m);
        const Vector3 diry = Vector3(1, 0, 0).transformed(m);
        EXPECT_EQ(dir.x, m.m[0][2]);
        EXPECT_EQ(dir.y, m.m[1][2]);
        EXPECT_EQ(dir.z, m.m[2][2]);
        EXPECT_EQ(diry.x, m.m[0][0]);
        EXPECT_EQ(diry.y, m.m[1][0]);
        EXPECT_EQ(diry.z, m.m[2][0]);
        const Matrix3x3 want = euler_reference(t.x, t.y, 1.0f);
        EXPECT_EQ(m.m[1][0], want.m[1][0]);
    }
    // A pure turn about z leaves the z axis exactly in place.
    Matrix3x3 m;
    m.set_rotation(Vector2(0, 0));
    mt::expect_near(Vector3(0, 0, 1).transformed(m), 0, 0, 1, 0.0f);
    mt::expect_near(Vector3(1, 0, 0).transformed(m), std::cos(1.0f), std::sin(1.0f), 0, 0.0f);
}

TEST(Matrix, RotationSenseIsRightHanded) {
    struct Case {
        const char* name;
        Vector3 angles, in, out;
    };
    const float q = float(M_PI / 2);
    const Case cases[] = {
        {"about z: x to y", {0, 0, q}, {1, 0, 0}, {0, 1, 0}},
        {"about x: y to z", {q, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"about y: z to x", {0, q, 0}, {0, 0, 1}, {1, 0, 0}},
        // z is applied first: x turns to y, then about x y goes to z.
        {"z first, then x", {q, 0, q}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3x3 m;
        m.set_rotation(c.angles);
        mt::expect_near(c.in.transformed(m), c.out.x, c.out.y, c.out.z);
        Matrix4x4 m4;
        m4.set_rotation(c.angles);
        mt::expect_near(c.in.transformed(m4), c.out.x, c.out.y, c.out.z);
        mt::expect_near(c.in.rotated(c.angles), c.out.x, c.out.y, c.out.z);
    }
}

TEST(Matrix, AxisAngleMatchesEulerAboutZ) {
    Matrix3x3 m;
    m.set_rotation(Vector3(0, 0, 1), float(M_PI / 2));
    mt::expect_near(Vector3(1, 0, 0).transformed(m), 0, 1, 0);
    Matrix4x4 m4;
    m4.set_rotation(Vector3(1, 1, 1).normalized(), float(2 * M_PI / 3));  // cycles the axes
    mt::expect_near(Vector3(1, 0, 0).transformed(m4), 0, 1, 0, 1e-6f);
    Matrix3x3 r;
    r.rotate(Vector3(0, 1, 0), float(M_PI / 2));
    mt::expect_near(Vector3(0, 0, 1).transformed(r), 1, 0, 0);
}

TEST(Matrix, NewTransformsActBeforeExistingOnes) {
    Matrix3x3 plane;
    plane.translate(Vector2(5, 6));
    plane.rotate(float(M_PI / 2));
    mt::expect_near(Vector2(1, 0).transformed(plane), 5, 7, 1e-6f);

    Matrix4x4 space;
    space.translate(Vector3(1, 0, 0));
    space.scale(Vector4(2, 2, 2, 1));
    mt::expect_near(Vector3(1, 1, 1).transformed(space), 3, 2, 2, 0.0f);
    space.rotate(Vector3(0, 0, float(M_PI / 2)));
    mt::expect_near(Vector3(1, 0, 0).transformed(space), 1, 2, 0, 1e-6f);

    Matrix3x3 s;
    s.set_scaling(Vector3(2, 3, 4));
    s.scale(Vector3(1, 2, 0.5f));
    mt::expect_near(Vector3(1, 1, 1).transformed(s), 2, 6, 2, 0.0f);
    Matrix3x3 t;
    t.set_translation(Vector2(-1, 2));
    mt::expect_near(Vector2(1, 1).transformed(t), 0, 3, 0.0f);
}

TEST(Matrix, TranslationReachesPointsNotDirections) {
    Matrix4x4 t;
    t.set_translation(Vector3(5, 6, 7));
    mt::expect_near(Vector3(1, 2, 3).transformed(t), 6, 8, 10, 0.0f);
    mt::expect_near(Vector4(1, 2, 3, 0).transformed(t), 1, 2, 3, 0, 0.0f);
    mt::expect_near(Vector4(1, 2, 3, 1).transformed(t), 6, 8, 10, 1, 0.0f);
    Matrix4x4 s;
    s.set_scaling(Vector4(1, 1, 1, 3));  // the fourth factor scales w
    mt::expect_near(Vector4(1, 1, 1, 1).transformed(s), 1, 1, 1, 3, 0.0f);
}

TEST(Matrix, ArithmeticIsElementWise) {
    const Matrix3x3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const Matrix3x3 b(9, 8, 7, 6, 5, 4, 3, 2, 1);
    const float tens[3][3] = {{10, 10, 10}, {10, 10, 10}, {10, 10, 10}};
    mt::expect_near(a + b, tens, 0.0f);
    const float doubled[3][3] = {{2, 4, 6}, {8, 10, 12}, {14, 16, 18}};
    mt::expect_near(2.0f * a, doubled, 0.0f);
    mt::expect_near((a * 3.0f) - a, doubled, 0.0f);
    const float prod[3][3] = {{30, 24, 18}, {84, 69, 54}, {138, 114, 90}};
    mt::expect_near(a * b, prod, 0.0f);
    Matrix3x3 c = a;
    c *= b;
    mt::expect_near(c, prod, 0.0f);

    Matrix4x4 d(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    d -= Matrix4x4(d) * 0.5f;
    d += Matrix4x4(d);
    d *= 2.0f;
    EXPECT_EQ(d.m[3][3], 32.0f);
    EXPECT_EQ(d.m[0][1], 4.0f);
}

TEST(Matrix, RowsColumnsAndTranspose) {
    Matrix3x3 m;
    m.set_column_vector(Vector3(1, 2, 3), 1);
    m.set_row_vector(Vector3(7, 8, 9), 2);
    const float want[3][3] = {{1, 1, 0}, {0, 2, 0}, {7, 8, 9}};
    mt::expect_near(m, want, 0.0f);
    mt::expect_near(m.get_column_vector(1), 1, 2, 8, 0.0f);
    mt::expect_near(m.get_row_vector(2), 7, 8, 9, 0.0f);
    mt::expect_near(m.transposed().get_row_vector(1), 1, 2, 8, 0.0f);
    m.transpose();
    mt::expect_near(m.get_column_vector(2), 7, 8, 9, 0.0f);

    Matrix4x4 n;
    n.set_column_vector(Vector4(1, 2, 3, 4), 3);
    n.set_row_vector(Vector4(5, 6, 7, 8), 0);
    mt::expect_near(n.get_column_vector(3), 8, 2, 3, 4, 0.0f);
    mt::expect_near(n.get_row_vector(0), 5, 6, 7, 8, 0.0f);
    mt::expect_near(n.transposed().get_row_vector(3), 8, 2, 3, 4, 0.0f);
}

TEST(Matrix, DeterminantsAndInverses) {
    Matrix4x4 diag;
    diag.set_scaling(Vector4(2, 3, 4, 5));
    EXPECT_EQ(diag.determinant(), 120.0f);
    EXPECT_EQ(Matrix3x3(2, 0, 0, 0, 3, 0, 0, 0, 4).determinant(), 24.0f);
    EXPECT_EQ(Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 10).determinant(), -3.0f);

    Matrix4x4 t;
    t.set_translation(Vector3(5, 6, 7));
    Matrix4x4 back;
    back.set_translation(Vector3(-5, -6, -7));
    const Matrix4x4 inv = t.inverse();
    mt::expect_near(inv, back.m, 0.0f);

    const Matrix3x3 a(2, -1, 0, 1, 3, 1, 0, 2, 4);
    const float adj[3][3] = {{10, 4, -1}, {-4, 8, -2}, {2, -4, 7}};
    mt::expect_near(a.adjoint(), adj, 0.0f);
    const Matrix3x3 id = a * a.inverse();
    mt::expect_near(id, Matrix3x3::identity.m, 1e-6f);
}

TEST(Matrix, SingularInverseIsNotANumber) {
    const Matrix4x4 zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(zero.determinant(), 0.0f);
    EXPECT_TRUE(std::isnan(zero.inverse().m[1][2]));
    const Matrix3x3 flat(1, 2, 3, 2, 4, 6, 0, 0, 1);
    EXPECT_FALSE(std::isfinite(flat.inverse().m[0][0]));
}

TEST(Matrix, InverseTimesMatrixIsIdentityForRandomMatrices) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int trial = 0; trial < 200; ++trial) {
        // Diagonally dominant keeps the condition number small enough for single precision.
        Matrix4x4 m;
        for (auto& row : m.m)
            for (float& e : row) e = u(rng);
        for (int i = 0; i < 4; ++i) m.m[i][i] += 4.0f;
        mt::expect_near(m * m.inverse(), Matrix4x4::identity.m, 1e-5f);
        mt::expect_near(m.inverse() * m, Matrix4x4::identity.m, 1e-5f);
        // adj(M)·M = det(M)·I, checked on one element to tie adjoint and determinant together.
        EXPECT_NEAR((m.adjoint() * m).m[2][2], m.determinant(), 1e-3f * std::fabs(m.determinant()));
        const Matrix3x3 m3(m);
        mt::expect_near(m3 * m3.inverse(), Matrix3x3::identity.m, 1e-5f);
    }
}

TEST(Matrix, PrintsFixedFormatRowsIgnoringStreamSettings) {
    std::ostringstream os;
    os.precision(2);
    os.setf(std::ios::scientific);
    os << Matrix3x3::identity;
    EXPECT_EQ(os.str(),
              "[      1.00000      0.00000      0.00000 ]\n"
              "[      0.00000      1.00000      0.00000 ]\n"
              "[      0.00000      0.00000      1.00000 ]\n");
    std::ostringstream os4;
    os4 << Matrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -13.5f, 14, 15, 123456.789f);
    std::string last = os4.str().substr(os4.str().rfind('[', os4.str().size() - 2));
    EXPECT_EQ(last, "[    -13.50000     14.00000     15.00000 123456.78906 ]\n");
}

}  // namespace
