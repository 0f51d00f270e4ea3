// sphvec.cpp — conversions between Vector3 and its spherical form.
#include "math/sphvec.h"

SphVector::SphVector(const Vector3& v)
    : theta(std::atan2(v.z, v.x)), phi(0), r(v.length()) {
    phi = std::acos(v.y / r);  // uses the stored, rounded r
}

Vector3::Vector3(const SphVector& s)
    : x(s.r * std::cos(s.theta) * std::sin(s.phi)),
      y(s.r * std::cos(s.phi)),
      z(s.r * std::sin(s.theta) * std::sin(s.phi)) {}

Vector3& Vector3::operator=(const SphVector& s) { return *this = Vector3(s); }
