// ray.cpp — the refraction-index stack and the transform of a ray.
#include "math/ray.h"

void Ray::enter(float ior_new) {
    ior_stack.push_back(ior_new);
    ior = ior_new;
}

void Ray::leave() {
    if (ior_stack.empty()) return;
    ior_stack.pop_back();
    // The surroundings' index is read at this moment, so it may differ from the one the ray was
    // constructed with.
    ior = ior_stack.empty() ? env_ior : ior_stack.back();
}

void Ray::transform(const Matrix4x4& m) {
    // Must precede the origin's update, since it needs both old points.
    const Vector3 d = (target - origin).transformed(Matrix3x3(m));
    origin.transform(m);
    target = origin + d;
}

Ray Ray::transformed(const Matrix4x4& m) const {
    Ray r = *this;
    r.transform(m);
    return r;
}
