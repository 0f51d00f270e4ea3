// quat.h — Quaternion (s; x, y, z): rotations as unit quaternions, their Hamilton product,
// inverse, spherical interpolation and conversion to a matrix.
//
// The default value (1; 0, 0, 0) is the identity rotation. The rotation by angle a about a
// unit axis u is (cos(a/2); u·sin(a/2)) and turns right-handedly. A product q·r rotates by r
// first, then by q; rotate(axis, a) multiplies on the right, so the new turn acts first, as
// with the matrices. Nothing is validated: the zero quaternion and slerp of a quaternion with
// itself give not-a-number values. Plain value: distinct values may be used from any thread.
#pragma once

#include <iosfwd>

#include "math/matrix.h"
#include "math/vector.h"

struct Quaternion {
    float s = 1;  // the scalar part, stored first
    Vector3 v;

    constexpr Quaternion() = default;
    // A float first sets the components; a Vector3 first builds a rotation.
    constexpr Quaternion(float s_, const Vector3& v_) : s(s_), v(v_) {}
    constexpr Quaternion(float s_, float x, float y, float z) : s(s_), v(x, y, z) {}
    // The record's w is the scalar.
    constexpr explicit Quaternion(const vec4_t& r) : s(r.w), v(r.x, r.y, r.z) {}
    Quaternion(const Vector3& axis, float a);  // the axis is not normalised

    void set_rotation(const Vector3& axis, float a) { *this = Quaternion(axis, a); }
    void reset_identity() { *this = Quaternion(); }

    Quaternion& operator+=(const Quaternion& o) { s += o.s; v += o.v; return *this; }
    Quaternion& operator-=(const Quaternion& o) { s -= o.s; v -= o.v; return *this; }
    Quaternion& operator*=(const Quaternion& o);

    Quaternion conjugate() const { return {s, -v}; }
    float length_sq() const { return s * s + dot(v, v); }
    float length() const;
    void normalize() { *this = normalized(); }
    Quaternion normalized() const;
    // The conjugate scaled by 1 / length_sq(): the true inverse at any length.
    Quaternion inverse() const;

    // This becomes this · (cos(a/2); axis·sin(a/2)).
    void rotate(const Vector3& axis, float a);
    // This becomes r · this · conjugate(r).
    void rotate(const Quaternion& r);

    // Rows (1 − 2(y² + z²), 2(xy + sz), 2(xz − sy)), ...: the transpose of the matrix that
    // turns column vectors the way Vector3::transform(q) does, so M·v rotates by q's inverse.
    Matrix3x3 get_rotation_matrix() const;
};

inline Quaternion operator+(const Quaternion& a, const Quaternion& b) { return {a.s + b.s, a.v + b.v}; }
inline Quaternion operator-(const Quaternion& a, const Quaternion& b) { return {a.s - b.s, a.v - b.v}; }
inline Quaternion operator-(const Quaternion& a) { return {-a.s, -a.v}; }
// The Hamilton product: (ps·qs − pv·qv; ps·qv + qs·pv + pv × qv).
Quaternion operator*(const Quaternion& p, const Quaternion& q);

// Spherical interpolation along the great circle through p and q, normalised. There is no
// shorter-arc choice (a negative dot product takes the long way) and no small-angle path.
Quaternion slerp(const Quaternion& p, const Quaternion& q, float t);

// Writes "(s, [x y z])" with the stream's number formatting.
std::ostream& operator<<(std::ostream& os, const Quaternion& q);
