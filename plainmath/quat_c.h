// quat_c.h — plain quaternion routines over vec4_t records (x, y, z the vector part, w the
// scalar).
//
// Products are Hamilton products; q·r rotates by r first, then by q. Nothing is validated:
// slerp of a quaternion with itself gives not-a-number components. Pure functions: any
// thread may call them.
#pragma once

#include <cstdio>  // FILE: quat_print writes to an open C stream

#include "plainmath/vec_t.h"

vec4_t quat_mul(vec4_t q, vec4_t r);
vec4_t quat_conjugate(vec4_t q);
// q·r with r the rotation by angle about (x, y, z), which is not normalised: the new
// rotation is multiplied on the right and acts first.
vec4_t quat_rotate(vec4_t q, float angle, float x, float y, float z);
// r·q·conjugate(r).
vec4_t quat_rotate_quat(vec4_t q, vec4_t r);
// Along the great circle through q1 and q2, normalised; no shorter-arc choice.
vec4_t quat_slerp(vec4_t q1, vec4_t q2, float t);
// "([ x y z ] w)" with four decimals each, no line break.
void quat_print(std::FILE* out, vec4_t q);
