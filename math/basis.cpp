// basis.cpp — building and rotating a Basis.
#include "math/basis.h"

Basis::Basis(const Vector3& dir, bool /*flag*/)
    : i(cross(Vector3(0, 1, 0), dir)), j(cross(dir, i)), k(dir) {}

void Basis::rotate(float ax, float ay, float az) {
    Matrix4x4 m;
    m.set_rotation(Vector3(ax, ay, az));
    rotate(m);
}

void Basis::rotate(const Vector3& axis, float a) { rotate(Quaternion(axis, a)); }

void Basis::rotate(const Matrix4x4& m) {
    i.transform(m);
    j.transform(m);
    k.transform(m);
}

void Basis::rotate(const Quaternion& q) {
    i.transform(q);
    j.transform(q);
    k.transform(q);
}

Matrix3x3 Basis::create_rotation_matrix() const {
    return Matrix3x3(i.x, j.x, k.x, i.y, j.y, k.y, i.z, j.z, k.z);
}
