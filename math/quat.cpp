// quat.cpp — the quaternion operations and the rotation of a Vector3 by a quaternion.
#include "math/quat.h"

#include <ostream>

// The angle is halved because rotating a vector multiplies by the quaternion on both sides. A
// quarter turn about z gives (0.7071; 0, 0, 0.7071).
Quaternion::Quaternion(const Vector3& axis, float a)
    : s(std::cos(a * 0.5f)), v(axis * std::sin(a * 0.5f)) {}

Quaternion operator*(const Quaternion& p, const Quaternion& q) {
    return {p.s * q.s - dot(p.v, q.v), p.s * q.v + q.s * p.v + cross(p.v, q.v)};
}

Quaternion& Quaternion::operator*=(const Quaternion& o) { return *this = *this * o; }

float Quaternion::length() const { return std::sqrt(length_sq()); }

Quaternion Quaternion::normalized() const {
    const float inv = 1.0f / length();
    return {s * inv, v * inv};
}

Quaternion Quaternion::inverse() const {
    const float inv = 1.0f / length_sq();
    return {s * inv, -v * inv};
}

void Quaternion::rotate(const Vector3& axis, float a) { *this *= Quaternion(axis, a); }

// The conjugate equals the inverse only for a unit r; any other r also scales the result by
// r.length_sq().
void Quaternion::rotate(const Quaternion& r) { *this = r * *this * r.conjugate(); }

// Holds for unit quaternions only. For a quarter turn about z, s = z = 0.7071 makes the first row
// (0, 1, 0), so M takes +y to +x.
Matrix3x3 Quaternion::get_rotation_matrix() const {
    const float x = v.x, y = v.y, z = v.z;
    return Matrix3x3(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + s * z), 2.0f * (x * z - s * y),
                     2.0f * (x * y - s * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + s * x),
                     2.0f * (x * z + s * y), 2.0f * (y * z - s * x), 1.0f - 2.0f * (x * x + y * y));
}

Quaternion slerp(const Quaternion& p, const Quaternion& q, float t) {
    // The dot product serves as the cosine of the angle, so both inputs must have unit length.
    // With d = 0 and t = 0.5, both weights are sin(pi/4) = 0.7071.
    const float d = p.s * q.s + dot(p.v, q.v);
    const float theta = std::acos(d);
    const float wa = std::sin((1.0f - t) * theta);
    const float wb = std::sin(t * theta);
    const float inv = 1.0f / std::sin(theta);
    const Quaternion r((wa * p.s + wb * q.s) * inv, (wa * p.v + wb * q.v) * inv);
    return r.normalized();
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << '(' << double(q.s) << ", " << q.v << ')';
}

// Using inverse() rather than conjugate() cancels the length of q, so a scaled quaternion rotates
// without stretching.
Vector3 Vector3::transformed(const Quaternion& q) const {
    return (q * Quaternion(0.0f, *this) * q.inverse()).v;
}
