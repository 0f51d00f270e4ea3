// matrix_c.h — plain routines over 3×3 and 4×4 float arrays used as matrices.
//
// Matrices are stored row by row (element [r][k]) and transform column vectors, M·v, with
// the translation in the last column. The m4_translate and m4_rotate_* routines multiply the
// new transform on the right, m = m·T, so it acts on a vector before what m did already.
// Angles are radians; rotations are right-handed. Routines taking a destination and a
// source allow both to be the same array. Nothing is validated: a singular matrix inverts
// to infinities and not-a-number values. Only constant tables are shared: any thread may
// call these on distinct arrays.
#pragma once

#include <cstdio>  // FILE: the print routines write to an open C stream

#include "plainmath/vec_t.h"

// All sixteen elements zeroed, then the 3×3 block copied: element [3][3] stays 0, so the
// result carries the linear part only (it has no translation and no homogeneous 1).
void m3_to_m4(float dst[4][4], const float src[3][3]);
void m4_to_m3(float dst[3][3], const float src[4][4]);

void m4_translate(float m[4][4], float x, float y, float z);
void m4_rotate_x(float m[4][4], float angle);
void m4_rotate_y(float m[4][4], float angle);
void m4_rotate_z(float m[4][4], float angle);
// About the axis (x, y, z), which is not normalised.
void m4_rotate_axis(float m[4][4], float angle, float x, float y, float z);
// m·Rx(x)·Ry(y)·Rz(z): a vector is turned about z first, then y, then x.
void m4_rotate(float m[4][4], float x, float y, float z);
// m·R(q) with R(q) the matrix that turns column vectors as quat_rotate_quat(v, q) does
// (q = (x, y, z; w) of unit length).
void m4_rotate_quat(float m[4][4], vec4_t q);

void m4_transpose(float dst[4][4], const float src[4][4]);
// Expansion along the first row.
float m4_determinant(const float m[4][4]);
// The transpose of the cofactor matrix.
void m4_adjoint(float dst[4][4], const float src[4][4]);
// The adjugate times 1 / determinant.
void m4_inverse(float dst[4][4], const float src[4][4]);

// One line per row, "[ %12.5f %12.5f %12.5f ]\n" (four fields for 4×4).
void m3_print(std::FILE* out, const float m[3][3]);
void m4_print(std::FILE* out, const float m[4][4]);
