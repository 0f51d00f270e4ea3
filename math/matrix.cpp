// matrix.cpp — matrix arithmetic, transform builders, inverses, printing, and the
// transforms of vectors by matrices.
#include "math/matrix.h"

#include <cstdio>  // snprintf: the row format is printf-style and ignores stream settings
#include <ostream>

#include "math/portable_math.h"

namespace {

// Both matrix sizes take their Euler rotation from here, so Matrix3x3, Matrix4x4 and
// Vector3::rotated turn by exactly the same floats. With angles (0, 0, a) the first two factors
// are identities and only Rz is left.
Matrix3x3 euler_rotation(const Vector3& angles) {
    // Our own sine and cosine: the tunnel's view axes must not depend on the C library.
    const float cx = pm::cosf(angles.x), sx = pm::sinf(angles.x);
    const float cy = pm::cosf(angles.y), sy = pm::sinf(angles.y);
    const float cz = pm::cosf(angles.z), sz = pm::sinf(angles.z);
    const Matrix3x3 rx(1, 0, 0, 0, cx, -sx, 0, sx, cx);
    // The sines have opposite signs to those in rx and rz because a positive turn about y carries
    // z towards x: at a quarter turn (0, 0, 1) goes to (sy, 0, cy) = (1, 0, 0).
    const Matrix3x3 ry(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
    const Matrix3x3 rz(cz, -sz, 0, sz, cz, 0, 0, 0, 1);
    // Full products, grouped (Rx·Ry)·Rz: the tunnel's view axes come out of this rounding.
    return (rx * ry) * rz;
}

// Rodrigues' formula: cos a times the identity, plus (1 - cos a) times u·uᵀ, plus sin a times the
// cross-product matrix of u. It is a rotation for a unit u only: (0, 0, 1) gives the plane turn of
// set_rotation(a), while a zero axis gives cos a times the identity. Sine and cosine come from the
// standard library here, not from pm, so the last bits may differ between platforms.
Matrix3x3 axis_rotation(const Vector3& u, float a) {
    const float ca = std::cos(a), sa = std::sin(a);
    const float t = 1.0f - ca;
    return Matrix3x3(u.x * u.x + (1.0f - u.x * u.x) * ca, u.x * u.y * t - u.z * sa,
                     u.x * u.z * t + u.y * sa,
                     u.x * u.y * t + u.z * sa, u.y * u.y + (1.0f - u.y * u.y) * ca,
                     u.y * u.z * t - u.x * sa,
                     u.x * u.z * t - u.y * sa, u.y * u.z * t + u.x * sa,
                     u.z * u.z + (1.0f - u.z * u.z) * ca);
}

// Expands along the first row. The nine elements are passed singly so that minor4 can use it on a
// cut-down 4×4 matrix as well as Matrix3x3::determinant on its own.
float det3(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21,
           float a22) {
    return a00 * (a11 * a22 - a12 * a21) - a01 * (a10 * a22 - a12 * a20) +
           a02 * (a10 * a21 - a11 * a20);
}

// Determinant of the 3×3 minor of a without row skip_r and column skip_c.
float minor4(const float a[4][4], int skip_r, int skip_c) {
    float b[3][3];
    // br and bc count only the rows and columns that are kept, which closes the gap: with skip_r =
    // 1, rows 0, 2 and 3 of a land in rows 0, 1 and 2 of b.
    for (int r = 0, br = 0; r < 4; ++r) {
        if (r == skip_r) continue;
        for (int c = 0, bc = 0; c < 4; ++c) {
            if (c == skip_c) continue;
            b[br][bc++] = a[r][c];
        }
        ++br;
    }
    return det3(b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2]);
}

// The checkerboard sign of a cofactor, from row plus column: + for an even sum, - for an odd one.
float sign_of(int parity) { return (parity & 1) ? -1.0f : 1.0f; }

}  // namespace

// --- Matrix3x3 -----------------------------------------------------------------------------

Matrix3x3::Matrix3x3(const float a[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = a[r][c];
}

Matrix3x3::Matrix3x3(const Matrix4x4& a) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = a.m[r][c];
}

// Each element depends only on its own counterpart, so a matrix may be added to itself.
Matrix3x3& Matrix3x3::operator+=(const Matrix3x3& o) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] += o.m[r][c];
    return *this;
}

Matrix3x3& Matrix3x3::operator-=(const Matrix3x3& o) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] -= o.m[r][c];
    return *this;
}

Matrix3x3& Matrix3x3::operator*=(float s) {
    for (auto& row : m)
        for (float& e : row) e *= s;
    return *this;
}

// The product is gathered in a local matrix, so an operand may also be the destination; operator*=
// relies on this. The order of the three terms fixes the rounding that euler_rotation passes on.
Matrix3x3 operator*(const Matrix3x3& a, const Matrix3x3& b) {
    Matrix3x3 p;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
    return p;
}

// The copy of a takes the compound operation, so both operands stay as they were.
Matrix3x3 operator+(const Matrix3x3& a, const Matrix3x3& b) { return Matrix3x3(a) += b; }
Matrix3x3 operator-(const Matrix3x3& a, const Matrix3x3& b) { return Matrix3x3(a) -= b; }
Matrix3x3 operator*(const Matrix3x3& a, float s) { return Matrix3x3(a) *= s; }
Matrix3x3 operator*(float s, const Matrix3x3& a) { return Matrix3x3(a) *= s; }

void Matrix3x3::set_translation(const Vector2& t) { *this = Matrix3x3(1, 0, t.x, 0, 1, t.y, 0, 0, 1); }
// With T on the right, the shift runs along the matrix's own axes: after a quarter turn,
// translate((1, 0)) moves the origin to (0, 1), not to (1, 0).
void Matrix3x3::translate(const Vector2& t) {
    Matrix3x3 tm;
    tm.set_translation(t);
    *this *= tm;
}

void Matrix3x3::set_rotation(float a) {
    const float c = std::cos(a), s = std::sin(a);
    *this = Matrix3x3(c, -s, 0, s, c, 0, 0, 0, 1);
}
void Matrix3x3::rotate(float a) {
    Matrix3x3 rm;
    rm.set_rotation(a);
    *this *= rm;
}

void Matrix3x3::set_rotation(const Vector3& angles) { *this = euler_rotation(angles); }
void Matrix3x3::rotate(const Vector3& angles) { *this *= euler_rotation(angles); }

void Matrix3x3::set_rotation(const Vector3& axis, float a) { *this = axis_rotation(axis, a); }
void Matrix3x3::rotate(const Vector3& axis, float a) { *this *= axis_rotation(axis, a); }

void Matrix3x3::set_scaling(const Vector3& s) { *this = Matrix3x3(s.x, 0, 0, 0, s.y, 0, 0, 0, s.z); }
// S on the right multiplies the columns, the third by s.z. In a plane transform that column is the
// translation, so s.z must be 1 to keep it.
void Matrix3x3::scale(const Vector3& s) {
    Matrix3x3 sm;
    sm.set_scaling(s);
    *this *= sm;
}

// Column i is where the matrix sends the i-th unit vector, so three columns set this way define a
// new set of axes.
void Matrix3x3::set_column_vector(const Vector3& v, int i) {
    m[0][i] = v.x;
    m[1][i] = v.y;
    m[2][i] = v.z;
}
void Matrix3x3::set_row_vector(const Vector3& v, int i) {
    m[i][0] = v.x;
    m[i][1] = v.y;
    m[i][2] = v.z;
}
Vector3 Matrix3x3::get_column_vector(int i) const { return {m[0][i], m[1][i], m[2][i]}; }
Vector3 Matrix3x3::get_row_vector(int i) const { return {m[i][0], m[i][1], m[i][2]}; }

// Fills a second matrix, because swapping in place with this loop would overwrite elements before
// they are read.
Matrix3x3 Matrix3x3::transposed() const {
    Matrix3x3 t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t.m[r][c] = m[c][r];
    return t;
}

float Matrix3x3::determinant() const {
    return det3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

Matrix3x3 Matrix3x3::adjoint() const {
    // adj[r][c] = cofactor of element (c, r); each 2×2 minor is written out.
    return Matrix3x3(m[1][1] * m[2][2] - m[1][2] * m[2][1],
                     m[0][2] * m[2][1] - m[0][1] * m[2][2],
                     m[0][1] * m[1][2] - m[0][2] * m[1][1],
                     m[1][2] * m[2][0] - m[1][0] * m[2][2],
                     m[0][0] * m[2][2] - m[0][2] * m[2][0],
                     m[0][2] * m[1][0] - m[0][0] * m[1][2],
                     m[1][0] * m[2][1] - m[1][1] * m[2][0],
                     m[0][1] * m[2][0] - m[0][0] * m[2][1],
                     m[0][0] * m[1][1] - m[0][1] * m[1][0]);
}

// For diag(2, 3, 4) the adjugate is diag(12, 8, 6) and the determinant 24, which gives diag(1/2,
// 1/3, 1/4). The determinant must not round to zero in float.
Matrix3x3 Matrix3x3::inverse() const { return adjoint() * (1.0f / determinant()); }

// --- Matrix4x4 -----------------------------------------------------------------------------

Matrix4x4::Matrix4x4(const float a[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = a[r][c];
}

// Delegating to the default constructor comes first because the loop writes only the upper-left
// block; the last row and column keep their identity values from it.
Matrix4x4::Matrix4x4(const Matrix3x3& a) : Matrix4x4() {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = a.m[r][c];
}

Matrix4x4& Matrix4x4::operator+=(const Matrix4x4& o) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] += o.m[r][c];
    return *this;
}

Matrix4x4& Matrix4x4::operator-=(const Matrix4x4& o) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] -= o.m[r][c];
    return *this;
}

// Scales all sixteen elements, the bottom row included, so it is not the same as scale() with
// three equal factors and w = 1.
Matrix4x4& Matrix4x4::operator*=(float s) {
    for (auto& row : m)
        for (float& e : row) e *= s;
    return *this;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                        a.m[r][3] * b.m[3][c];
    return p;
}

Matrix4x4 operator+(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4(a) += b; }
Matrix4x4 operator-(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4(a) -= b; }
Matrix4x4 operator*(const Matrix4x4& a, float s) { return Matrix4x4(a) *= s; }
Matrix4x4 operator*(float s, const Matrix4x4& a) { return Matrix4x4(a) *= s; }

// The reset to the identity drops any earlier rotation or scaling; only then is the last column
// filled in.
void Matrix4x4::set_translation(const Vector3& t) {
    *this = Matrix4x4();
    m[0][3] = t.x;
    m[1][3] = t.y;
    m[2][3] = t.z;
}
// Only the last column changes: it becomes t.x, t.y and t.z times the first three columns, plus
// its old value.
void Matrix4x4::translate(const Vector3& t) {
    Matrix4x4 tm;
    tm.set_translation(t);
    *this *= tm;
}

void Matrix4x4::set_rotation(const Vector3& angles) { *this = Matrix4x4(euler_rotation(angles)); }
// The embedded rotation has (0, 0, 0, 1) as its last column, so the translation already in the
// matrix stays, whereas set_rotation discards it.
void Matrix4x4::rotate(const Vector3& angles) { *this *= Matrix4x4(euler_rotation(angles)); }

void Matrix4x4::set_rotation(const Vector3& axis, float a) {
    *this = Matrix4x4(axis_rotation(axis, a));
}
void Matrix4x4::rotate(const Vector3& axis, float a) { *this *= Matrix4x4(axis_rotation(axis, a)); }

void Matrix4x4::set_scaling(const Vector4& s) {
    *this = Matrix4x4(s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, s.w);
}
// Multiplies column 3 by s.w: a factor of 1 keeps the translation, and 0 would wipe it out.
void Matrix4x4::scale(const Vector4& s) {
    Matrix4x4 sm;
    sm.set_scaling(s);
    *this *= sm;
}

void Matrix4x4::set_column_vector(const Vector4& v, int i) {
    m[0][i] = v.x;
    m[1][i] = v.y;
    m[2][i] = v.z;
    m[3][i] = v.w;
}
void Matrix4x4::set_row_vector(const Vector4& v, int i) {
    m[i][0] = v.x;
    m[i][1] = v.y;
    m[i][2] = v.z;
    m[i][3] = v.w;
}
Vector4 Matrix4x4::get_column_vector(int i) const { return {m[0][i], m[1][i], m[2][i], m[3][i]}; }
Vector4 Matrix4x4::get_row_vector(int i) const { return {m[i][0], m[i][1], m[i][2], m[i][3]}; }

Matrix4x4 Matrix4x4::transposed() const {
    Matrix4x4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.m[r][c] = m[c][r];
    return t;
}

// Expands along row 0 with alternating signs. For the identity only k = 0 contributes, 1 · 1 · 1 =
// 1.
float Matrix4x4::determinant() const {
    float d = 0.0f;
    for (int k = 0; k < 4; ++k) d += sign_of(k) * m[0][k] * minor4(m, 0, k);
    return d;
}

Matrix4x4 Matrix4x4::adjoint() const {
    Matrix4x4 adj;
    // The minor is taken at (k, r), not (r, k); this swap is the transposition. For a translation
    // by 5 along x, adj[0][3] drops row 3 and column 0, whose minor is 5, and the odd sum 0 + 3
    // makes it -5, the shift back.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) adj.m[r][k] = sign_of(r + k) * minor4(m, k, r);
    return adj;
}

// Works for any invertible matrix, with no assumption that the bottom row is (0, 0, 0, 1).
Matrix4x4 Matrix4x4::inverse() const { return adjoint() * (1.0f / determinant()); }

// --- printing ------------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& os, const Matrix3x3& a) {
    char line[192];  // three %12.5f fields of any float fit with room to spare
    for (const auto& row : a.m) {
        std::snprintf(line, sizeof line, "[ %12.5f %12.5f %12.5f ]\n", double(row[0]),
                      double(row[1]), double(row[2]));
        os << line;
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& a) {
    // The longest finite float takes 46 characters (sign, 39 digits, point, 5 decimals); four of
    // them with brackets, spaces, newline and terminator come to 193.
    char line[256];
    for (const auto& row : a.m) {
        std::snprintf(line, sizeof line, "[ %12.5f %12.5f %12.5f %12.5f ]\n", double(row[0]),
                      double(row[1]), double(row[2]), double(row[3]));
        os << line;
    }
    return os;
}

// --- vectors transformed by matrices -------------------------------------------------------

Vector2 Vector2::transformed(const Matrix3x3& a) const {
    // Treats the vector as (x, y, 1), so the translation applies. The bottom row is not read and
    // nothing is divided by it.
    return {a.m[0][0] * x + a.m[0][1] * y + a.m[0][2], a.m[1][0] * x + a.m[1][1] * y + a.m[1][2]};
}

Vector3 Vector3::transformed(const Matrix3x3& a) const {
    return {a.m[0][0] * x + a.m[0][1] * y + a.m[0][2] * z,
            a.m[1][0] * x + a.m[1][1] * y + a.m[1][2] * z,
            a.m[2][0] * x + a.m[2][1] * y + a.m[2][2] * z};
}

Vector3 Vector3::transformed(const Matrix4x4& a) const {
    // A point with w = 1: the translation is added, the fourth row ignored. To turn a direction
    // without moving it, use the Matrix3x3 overload.
    return {a.m[0][0] * x + a.m[0][1] * y + a.m[0][2] * z + a.m[0][3],
            a.m[1][0] * x + a.m[1][1] * y + a.m[1][2] * z + a.m[1][3],
            a.m[2][0] * x + a.m[2][1] * y + a.m[2][2] * z + a.m[2][3]};
}

Vector4 Vector4::transformed(const Matrix4x4& a) const {
    // Here w is the caller's: 0 leaves the translation out, 1 adds it in full. The result is not
    // divided by its w.
    return {a.m[0][0] * x + a.m[0][1] * y + a.m[0][2] * z + a.m[0][3] * w,
            a.m[1][0] * x + a.m[1][1] * y + a.m[1][2] * z + a.m[1][3] * w,
            a.m[2][0] * x + a.m[2][1] * y + a.m[2][2] * z + a.m[2][3] * w,
            a.m[3][0] * x + a.m[3][1] * y + a.m[3][2] * z + a.m[3][3] * w};
}

// Builds the whole matrix, sines and cosines included, on each call; for many vectors with the
// same angles, set one matrix and call transformed.
Vector3 Vector3::rotated(const Vector3& angles) const {
    Matrix4x4 r;
    r.set_rotation(angles);
    return transformed(r);
}
