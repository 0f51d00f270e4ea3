// vmath.h — the renderer's four-component fixed-point vector and 4x4 matrix helpers.
//
// The small helpers are inline: they sit in the per-vertex and per-pixel paths.
// vec4x_t is passed by value; mat4x_t holds sixteen entries row by row (index 4·row + col),
// applied to column vectors, translation in entries 3, 7 and 11. Every product uses the
// lossy fixed multiply of fixed_point.h. Pure functions, any thread.
#pragma once

#include <cmath>   // std::sqrt in the inline normalisation
#include <cstdio>  // FILE for vm_print_matrix

#include "gl/fixed_point.h"

struct vec4x_t {
    fixed x, y, z, w;
};

struct mat4x_t {
    fixed m[16];
};

constexpr mat4x_t mat4x_identity = {{fixed_one, 0, 0, 0, 0, fixed_one, 0, 0,
                                     0, 0, fixed_one, 0, 0, 0, 0, fixed_one}};

// The single-precision normalisation, on three components in place. A zero vector has no
// direction and stays zero (1 / 0 would turn it into NaNs).
inline void vm_normalize3(fixed& x, fixed& y, fixed& z) {
    const float fx = fixed_to_float(x), fy = fixed_to_float(y), fz = fixed_to_float(z);
    const float len = std::sqrt(fx * fx + fy * fy + fz * fz);
    if (!(len > 0.0f)) return;
    const float inv = 1.0f / len;
    // |f·inv| ≤ 1 (plus rounding), so the products fit an int32 and the casts are defined.
    x = int32_t(fx * inv * 65536.0f);
    y = int32_t(fy * inv * 65536.0f);
    z = int32_t(fz * inv * 65536.0f);
}

inline fixed vm_dot3(fixed ax, fixed ay, fixed az, fixed bx, fixed by, fixed bz) {
    return fixed_add(fixed_add(fixed_mul(ax, bx), fixed_mul(ay, by)), fixed_mul(az, bz));
}

// One row of M·(x, y, z, 1): the fourth column is added unscaled.
inline fixed vm_row(const fixed* row, fixed x, fixed y, fixed z) {
    return fixed_add(vm_dot3(row[0], row[1], row[2], x, y, z), row[3]);
}

// (a.x+b.x, a.y+b.y, a.z+b.z, a.w)
inline vec4x_t vm_add(vec4x_t a, vec4x_t b) {
    return {fixed_add(a.x, b.x), fixed_add(a.y, b.y), fixed_add(a.z, b.z), a.w};
}
// (a.x−b.x, a.y−b.y, a.z−b.z, a.w)
inline vec4x_t vm_sub(vec4x_t a, vec4x_t b) {
    return {fixed_sub(a.x, b.x), fixed_sub(a.y, b.y), fixed_sub(a.z, b.z), a.w};
}
// (v.x·s, v.y·s, v.z·s, v.w)
inline vec4x_t vm_mul(vec4x_t v, fixed s) { return {fixed_mul(v.x, s), fixed_mul(v.y, s), fixed_mul(v.z, s), v.w}; }
// a.x·b.x + a.y·b.y + a.z·b.z; w ignored.
inline fixed vm_dot(vec4x_t a, vec4x_t b) { return vm_dot3(a.x, a.y, a.z, b.x, b.y, b.z); }
// Scales x, y, z to unit length in single precision; w untouched. A zero vector stays zero.
inline void vm_normalize(vec4x_t* v) { vm_normalize3(v->x, v->y, v->z); }
inline vec4x_t vm_normalized(vec4x_t v) {
    vm_normalize3(v.x, v.y, v.z);
    return v;
}
// M·(v.x, v.y, v.z, 1): v.w is ignored, all four outputs are produced.
inline vec4x_t vm_transform(vec4x_t v, const mat4x_t* m) {
    return {vm_row(m->m, v.x, v.y, v.z), vm_row(m->m + 4, v.x, v.y, v.z), vm_row(m->m + 8, v.x, v.y, v.z),
            vm_row(m->m + 12, v.x, v.y, v.z)};
}
// dst = a × b; dst may alias a or b.
void vm_mult_matrix(mat4x_t* dst, const mat4x_t* a, const mat4x_t* b);
// The 16 entries as "%9.3f", four to a line.
void vm_print_matrix(FILE* out, const mat4x_t* m);

