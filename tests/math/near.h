// near.h — comparisons of float vectors and matrices within a single-precision tolerance.
#pragma once

#include <gtest/gtest.h>

#include "math/matrix.h"

namespace mt {

// A few units in the last place of values around 1.
constexpr float tol = 2e-6f;

inline void expect_near(const Vector2& v, float x, float y, float eps = tol) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
}

inline void expect_near(const Vector3& v, float x, float y, float z, float eps = tol) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

inline void expect_near(const Vector4& v, float x, float y, float z, float w, float eps = tol) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
    EXPECT_NEAR(v.w, w, eps);
}

template <int N, typename M>
void expect_near(const M& a, const float (&want)[N][N], float eps = tol) {
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) EXPECT_NEAR(a.m[r][c], want[r][c], eps) << "[" << r << "][" << c << "]";
}

inline void expect_near(const Matrix3x3& a, const float (&want)[3][3], float eps = tol) {
    expect_near<3>(a, want, eps);
}
inline void expect_near(const Matrix4x4& a, const float (&want)[4][4], float eps = tol) {
    expect_near<4>(a, want, eps);
}

}  // namespace mt
