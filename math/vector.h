// vector.h — the float vector value types Vector2, Vector3 and Vector4 and their algebra.
//
// Offers the three vector sizes with constructors and conversions (a Vector2 widens to a
// Vector3 with z = 1 and to a Vector4 with z = w = 1; a Vector3 widens to a Vector4 with
// w = 1), sum, difference, negation, scaling, dot, cross, length, normalisation, 2-D rotation,
// reflection, refraction and stream output. Transforms by a matrix (math/matrix.h) or a
// quaternion (math/quat.h) and the spherical form (math/sphvec.h) are declared here and
// defined with their operand's module.
//
// Components are single-precision floats and every stored result is rounded to single
// precision. Nothing is validated: the zero vector normalises to not-a-number components.
// The types hold no shared state; distinct values may be used from any thread.
#pragma once

#include <cmath>
#include <iosfwd>

#include "plainmath/vec_t.h"  // the plain records the vectors can be built from

struct Vector3;
struct Vector4;
struct SphVector;
struct Matrix3x3;
struct Matrix4x4;
struct Quaternion;

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2(const vec2_t& r) : x(r.x), y(r.y) {}
    // Narrowing conversions drop the extra components, so they are spelled out.
    constexpr explicit Vector2(const Vector3& v);
    constexpr explicit Vector2(const Vector4& v);

    Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }

    float length_sq() const;
    float length() const { return std::sqrt(length_sq()); }
    void normalize() { *this = normalized(); }
    Vector2 normalized() const;

    // Turns from +x towards +y by angle radians.
    void rotate(float angle) { *this = rotated(angle); }
    Vector2 rotated(float angle) const;

    // 2·dot(v, n)·n − v: the mirror image about the line along n.
    Vector2 reflection(const Vector2& n) const;
    Vector2 refraction(const Vector2& n, float ior_from, float ior_to) const;

    // (x, y, 1) through the first two rows of m.
    void transform(const Matrix3x3& m) { *this = transformed(m); }
    Vector2 transformed(const Matrix3x3& m) const;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    // A lone float does not silently become a vector.
    constexpr explicit Vector3(float x_) : x(x_) {}
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(const vec3_t& r) : x(r.x), y(r.y), z(r.z) {}
    // The plane point (x, y) as homogeneous coordinates: the third component is 1, not 0.
    constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(1) {}
    // w is dropped; nothing is divided by it.
    constexpr explicit Vector3(const Vector4& v);
    explicit Vector3(const SphVector& s);
    Vector3& operator=(const SphVector& s);

    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

    float length_sq() const;
    float length() const { return std::sqrt(length_sq()); }
    void normalize() { *this = normalized(); }
    Vector3 normalized() const;

    // v − 2·dot(v, n)·n.
    Vector3 reflection(const Vector3& n) const;
    // v travels into the surface, n is the unit normal on its side; total internal
    // reflection (or a not-a-number k) gives the reflection instead.
    Vector3 refraction(const Vector3& n, float ior_from, float ior_to) const;

    // M·v.
    void transform(const Matrix3x3& m) { *this = transformed(m); }
    Vector3 transformed(const Matrix3x3& m) const;
    // (x, y, z, 1) through the first three rows: the translation column is added.
    void transform(const Matrix4x4& m) { *this = transformed(m); }
    Vector3 transformed(const Matrix4x4& m) const;
    // The vector part of q·(0; v)·inverse(q).
    void transform(const Quaternion& q) { *this = transformed(q); }
    Vector3 transformed(const Quaternion& q) const;

    // The Euler rotation R = Rx(angles.x)·Ry(angles.y)·Rz(angles.z) applied as a 4×4 transform.
    void rotate(const Vector3& angles) { *this = rotated(angles); }
    Vector3 rotated(const Vector3& angles) const;
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(const vec4_t& r) : x(r.x), y(r.y), z(r.z), w(r.w) {}
    constexpr Vector4(const Vector2& v) : x(v.x), y(v.y), z(1), w(1) {}
    constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(1) {}

    Vector4& operator+=(const Vector4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Vector4& operator-=(const Vector4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }

    float length_sq() const;
    float length() const { return std::sqrt(length_sq()); }
    void normalize() { *this = normalized(); }
    Vector4 normalized() const;

    // The Vector3 rules carried to four components.
    Vector4 reflection(const Vector4& n) const;
    Vector4 refraction(const Vector4& n, float ior_from, float ior_to) const;

    // M·v with all four rows.
    void transform(const Matrix4x4& m) { *this = transformed(m); }
    Vector4 transformed(const Matrix4x4& m) const;
};

constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}
constexpr Vector2::Vector2(const Vector4& v) : x(v.x), y(v.y) {}
constexpr Vector3::Vector3(const Vector4& v) : x(v.x), y(v.y), z(v.z) {}

// --- algebra -------------------------------------------------------------------------------

inline Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator-(const Vector2& a) { return {-a.x, -a.y}; }
inline Vector2 operator*(const Vector2& a, float s) { return {a.x * s, a.y * s}; }
inline Vector2 operator*(float s, const Vector2& a) { return {s * a.x, s * a.y}; }
inline float dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator*(float s, const Vector3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vector4 operator+(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vector4 operator-(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vector4 operator-(const Vector4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline Vector4 operator*(const Vector4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vector4 operator*(float s, const Vector4& a) { return {s * a.x, s * a.y, s * a.z, s * a.w}; }
inline float dot(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline float Vector2::length_sq() const { return dot(*this, *this); }
inline float Vector3::length_sq() const { return dot(*this, *this); }
inline float Vector4::length_sq() const { return dot(*this, *this); }

// The length is rounded to a float, its reciprocal taken once and every component
// multiplied by it; the tunnel's per-pixel directions depend on exactly this rounding.
inline Vector2 Vector2::normalized() const {
    const float inv = 1.0f / length();
    return {x * inv, y * inv};
}
inline Vector3 Vector3::normalized() const {
    const float inv = 1.0f / length();
    return {x * inv, y * inv, z * inv};
}
inline Vector4 Vector4::normalized() const {
    const float inv = 1.0f / length();
    return {x * inv, y * inv, z * inv, w * inv};
}

// Writes "[x y z]": the components as doubles in the stream's formatting, no line break.
std::ostream& operator<<(std::ostream& os, const Vector2& v);
std::ostream& operator<<(std::ostream& os, const Vector3& v);
std::ostream& operator<<(std::ostream& os, const Vector4& v);
