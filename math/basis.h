// basis.h — Basis, three axis vectors i, j, k that can be built from one direction, rotated
// and turned into the matrix whose columns they are.
//
// Nothing keeps the axes orthogonal or of unit length; every operation works on the three
// vectors as they are, i then j then k, each independently. Plain value: distinct values may
// be used from any thread.
#pragma once

#include "math/matrix.h"
#include "math/quat.h"
#include "math/vector.h"

struct Basis {
    Vector3 i{1, 0, 0}, j{0, 1, 0}, k{0, 0, 1};

    Basis() = default;
    Basis(const Vector3& i_, const Vector3& j_, const Vector3& k_) : i(i_), j(j_), k(k_) {}
    // k = dir, i = (0, 1, 0) × k, j = k × i, nothing normalised; dir along y gives i = j = 0.
    // The flag selects nothing: every value gives the same basis.
    Basis(const Vector3& dir, bool flag);

    // Euler angles as in Matrix4x4::set_rotation.
    void rotate(float ax, float ay, float az);
    void rotate(const Vector3& axis, float a);
    // The Vector3 rule of a 4×4 transform adds m's translation: pass a rotation.
    void rotate(const Matrix4x4& m);
    void rotate(const Quaternion& q);

    // Columns i, j, k: maps basis coordinates to the frame the axes are given in.
    Matrix3x3 create_rotation_matrix() const;
};
