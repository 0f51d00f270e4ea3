// vector.cpp — the vector operations that are too large to inline: rotation, reflection,
// refraction and stream output.
#include "math/vector.h"

#include <ostream>

Vector2 Vector2::rotated(float angle) const {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {x * c - y * s, x * s + y * c};
}

Vector2 Vector2::reflection(const Vector2& n) const { return 2.0f * dot(*this, n) * n - *this; }

// In-plane directions become Vector3 directions with z = 0, so the result is the refraction
// within the plane. (Widening with z = 1, as the point conversion does, would tilt both
// vectors out of the plane and give neither a unit vector nor the refracted direction.)
Vector2 Vector2::refraction(const Vector2& n, float ior_from, float ior_to) const {
    const Vector3 r = Vector3(x, y, 0.0f).refraction(Vector3(n.x, n.y, 0.0f), ior_from, ior_to);
    return {r.x, r.y};
}

Vector3 Vector3::reflection(const Vector3& n) const { return *this - 2.0f * dot(*this, n) * n; }

namespace {

// The refraction rule of Vector3 and Vector4, the same expressions for both.
template <class V>
V refract(const V& d, const V& n, float ior_from, float ior_to) {
    const float ratio = ior_from / ior_to;
    const float cos_i = -dot(d, n);
    const float k = 1.0f + ratio * ratio * (cos_i * cos_i - 1.0f);
    if (k >= 0.0f)  // false for not-a-number as well: that case reflects
        return ratio * d + (ratio * cos_i - std::sqrt(k)) * n;
    return d.reflection(n);
}

}  // namespace

Vector3 Vector3::refraction(const Vector3& n, float ior_from, float ior_to) const {
    return refract(*this, n, ior_from, ior_to);
}

Vector4 Vector4::reflection(const Vector4& n) const { return *this - 2.0f * dot(*this, n) * n; }

Vector4 Vector4::refraction(const Vector4& n, float ior_from, float ior_to) const {
    return refract(*this, n, ior_from, ior_to);
}

std::ostream& operator<<(std::ostream& os, const Vector2& v) {
    return os << '[' << double(v.x) << ' ' << double(v.y) << ']';
}

std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << '[' << double(v.x) << ' ' << double(v.y) << ' ' << double(v.z) << ']';
}

std::ostream& operator<<(std::ostream& os, const Vector4& v) {
    return os << '[' << double(v.x) << ' ' << double(v.y) << ' ' << double(v.z) << ' '
              << double(v.w) << ']';
}
