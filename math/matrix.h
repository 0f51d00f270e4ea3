// matrix.h — the float matrix value types Matrix3x3 and Matrix4x4.
//
// Offers construction (the default is the identity), element-wise sums and scaling, matrix
// products, translations, Euler and axis-angle rotations and scalings (a set_ form
// overwrites the matrix, the plain form multiplies the new transform on the right, M·T),
// rows and columns, transpose, determinant, adjugate, inverse and printing.
//
// Storage is row by row, m[r][c]; vectors are columns and are transformed as M·v, with the
// translation in the last column. Rotations are right-handed, angles in radians.
// Matrix3x3::identity and Matrix4x4::identity are constant-initialised, so matrices built by
// other units' static initialisers are identities too. No shared mutable state: distinct
// matrices may be used from any thread. Nothing is validated; a singular matrix inverts to
// infinities and not-a-number values.
#pragma once

#include <iosfwd>

#include "math/vector.h"

struct Matrix4x4;

struct Matrix3x3 {
    float m[3][3];

    static const Matrix3x3 identity;

    constexpr Matrix3x3() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}
    constexpr Matrix3x3(float m00, float m01, float m02,
                        float m10, float m11, float m12,
                        float m20, float m21, float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}
    explicit Matrix3x3(const float a[3][3]);
    // The upper-left 3×3 block.
    explicit Matrix3x3(const Matrix4x4& a);

    Matrix3x3& operator+=(const Matrix3x3& o);
    Matrix3x3& operator-=(const Matrix3x3& o);
    Matrix3x3& operator*=(float s);
    Matrix3x3& operator*=(const Matrix3x3& o) { return *this = *this * o; }
    friend Matrix3x3 operator*(const Matrix3x3& a, const Matrix3x3& b);

    // The plane transforms: (1, 0, t.x), (0, 1, t.y), (0, 0, 1) and the turn by a about z.
    void set_translation(const Vector2& t);
    void translate(const Vector2& t);
    void set_rotation(float a);
    void rotate(float a);
    // Euler angles: R = (Rx(angles.x)·Ry(angles.y))·Rz(angles.z); it turns a column vector
    // about z first, then y, then x.
    void set_rotation(const Vector3& angles);
    void rotate(const Vector3& angles);
    // About axis by a; the axis is not normalised.
    void set_rotation(const Vector3& axis, float a);
    void rotate(const Vector3& axis, float a);
    void set_scaling(const Vector3& s);
    void scale(const Vector3& s);

    // i must be below 3; it is not checked.
    void set_column_vector(const Vector3& v, int i);
    void set_row_vector(const Vector3& v, int i);
    Vector3 get_column_vector(int i) const;
    Vector3 get_row_vector(int i) const;

    void transpose() { *this = transposed(); }
    Matrix3x3 transposed() const;
    float determinant() const;
    Matrix3x3 adjoint() const;
    // The adjugate times 1 / determinant.
    Matrix3x3 inverse() const;
};

struct Matrix4x4 {
    float m[4][4];

    static const Matrix4x4 identity;

    constexpr Matrix4x4() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
    constexpr Matrix4x4(float m00, float m01, float m02, float m03,
                        float m10, float m11, float m12, float m13,
                        float m20, float m21, float m22, float m23,
                        float m30, float m31, float m32, float m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23},
            {m30, m31, m32, m33}} {}
    explicit Matrix4x4(const float a[4][4]);
    // The identity with its upper-left block replaced by a.
    explicit Matrix4x4(const Matrix3x3& a);

    Matrix4x4& operator+=(const Matrix4x4& o);
    Matrix4x4& operator-=(const Matrix4x4& o);
    Matrix4x4& operator*=(float s);
    Matrix4x4& operator*=(const Matrix4x4& o) { return *this = *this * o; }
    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);

    void set_translation(const Vector3& t);
    void translate(const Vector3& t);
    void set_rotation(const Vector3& angles);
    void rotate(const Vector3& angles);
    void set_rotation(const Vector3& axis, float a);
    void rotate(const Vector3& axis, float a);
    // The fourth factor scales the fourth diagonal element too.
    void set_scaling(const Vector4& s);
    void scale(const Vector4& s);

    // i must be below 4; it is not checked.
    void set_column_vector(const Vector4& v, int i);
    void set_row_vector(const Vector4& v, int i);
    Vector4 get_column_vector(int i) const;
    Vector4 get_row_vector(int i) const;

    void transpose() { *this = transposed(); }
    Matrix4x4 transposed() const;
    float determinant() const;
    // The transpose of the cofactor matrix.
    Matrix4x4 adjoint() const;
    Matrix4x4 inverse() const;
};

// Constant initialisation: no start-up code has to run before these hold the identity.
inline constexpr Matrix3x3 Matrix3x3::identity{};
inline constexpr Matrix4x4 Matrix4x4::identity{};

Matrix3x3 operator+(const Matrix3x3& a, const Matrix3x3& b);
Matrix3x3 operator-(const Matrix3x3& a, const Matrix3x3& b);
Matrix3x3 operator*(const Matrix3x3& a, float s);
Matrix3x3 operator*(float s, const Matrix3x3& a);
Matrix4x4 operator+(const Matrix4x4& a, const Matrix4x4& b);
Matrix4x4 operator-(const Matrix4x4& a, const Matrix4x4& b);
Matrix4x4 operator*(const Matrix4x4& a, float s);
Matrix4x4 operator*(float s, const Matrix4x4& a);

// One line per row, "[ %12.5f %12.5f %12.5f ]\n" (four fields for a Matrix4x4); the
// stream's own formatting is not used.
std::ostream& operator<<(std::ostream& os, const Matrix3x3& a);
std::ostream& operator<<(std::ostream& os, const Matrix4x4& a);
