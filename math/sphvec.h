// sphvec.h — SphVector, the spherical form (theta, phi, r) of a Vector3, with y as the polar axis.
//
// theta is the azimuth atan2(z, x) in the x–z plane, phi the angle from +y, r the length.
// Converting the zero vector gives phi = not a number; nothing is validated. Plain value:
// any thread may use distinct values.
#pragma once

#include "math/vector.h"

struct SphVector {
    float theta = 0, phi = 0, r = 0;

    constexpr SphVector() = default;
    constexpr SphVector(float theta_, float phi_, float r_) : theta(theta_), phi(phi_), r(r_) {}
    // r = |v| (rounded to a float first), theta = atan2(z, x), phi = acos(y / r).
    explicit SphVector(const Vector3& v);
    SphVector& operator=(const Vector3& v) { return *this = SphVector(v); }
};
