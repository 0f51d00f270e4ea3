// basis_c.cpp — basis matrices from axes or a direction.
#include "plainmath/basis_c.h"

#include "plainmath/vmath.h"

namespace {

void set_column(float m[4][4], int c, vec3_t v) {
    m[0][c] = v.x;
    m[1][c] = v.y;
    m[2][c] = v.z;
    m[3][c] = 1.0f;
}

}  // namespace

void basis_matrix(float m[4][4], vec3_t i, vec3_t j, vec3_t k) {
    // Column 3 keeps its identity values (0, 0, 0, 1), so the basis has no translation.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
    set_column(m, 0, i);
    set_column(m, 1, j);
    set_column(m, 2, k);
}

void basis_matrix_dir(float m[4][4], vec3_t dir) {
    const vec3_t k = vec3_normalize(dir);
    // The length of i is the sine of the angle between dir and y. For dir = (0, 0, 5), i = (1, 0,
    // 0) and j = (0, 1, 0).
    const vec3_t i = vec3_cross(vec3_t{0, 1, 0}, k);
    const vec3_t j = vec3_cross(k, i);
    basis_matrix(m, i, j, k);
}
