// basis_c.h — plain routines that build a 4×4 matrix from three axis vectors or from one
// direction.
//
// The axes become columns 0, 1 and 2 (the matrix maps basis coordinates to the frame the
// axes are given in), each with a fourth element 1, so the fourth row is (1, 1, 1, 1). The
// plain routines only ever read that row into the fourth row of their results, and
// ray_transform ignores it. Pure functions: any thread may call them on distinct arrays.
#pragma once

#include "plainmath/vec_t.h"

void basis_matrix(float m[4][4], vec3_t i, vec3_t j, vec3_t k);
// k = dir normalised, i = (0, 1, 0) × k, j = k × i (i and j not normalised); a dir along y
// gives i = j = 0, the zero dir not-a-number axes.
void basis_matrix_dir(float m[4][4], vec3_t dir);
