// ray_c.h — the plain ray record and its transform by a 4×4 matrix.
//
// Pure function over values: any thread may call it.
#pragma once

#include "plainmath/vec_t.h"

struct ray_t {
    vec3_t origin;
    vec3_t target;
};

// origin' = m·(origin, 1) through the first three rows; target' = origin' + (3×3 block of
// m)·(target − origin): both points move as points.
ray_t ray_transform(ray_t ray, const float m[4][4]);
