// vmath.cpp — fixed-point vector and matrix helpers.
#include "gl/vmath.h"

vec4x_t vm_add(vec4x_t a, vec4x_t b) {
    return {fixed_add(a.x, b.x), fixed_add(a.y, b.y), fixed_add(a.z, b.z), a.w};
}

vec4x_t vm_sub(vec4x_t a, vec4x_t b) {
    return {fixed_sub(a.x, b.x), fixed_sub(a.y, b.y), fixed_sub(a.z, b.z), a.w};
}

vec4x_t vm_mul(vec4x_t v, fixed s) {
    return {fixed_mul(v.x, s), fixed_mul(v.y, s), fixed_mul(v.z, s), v.w};
}

fixed vm_dot(vec4x_t a, vec4x_t b) { return vm_dot3(a.x, a.y, a.z, b.x, b.y, b.z); }

void vm_normalize(vec4x_t* v) { vm_normalize3(v->x, v->y, v->z); }

vec4x_t vm_normalized(vec4x_t v) {
    vm_normalize3(v.x, v.y, v.z);
    return v;
}

vec4x_t vm_transform(vec4x_t v, const mat4x_t* m) {
    return {vm_row(m->m, v.x, v.y, v.z), vm_row(m->m + 4, v.x, v.y, v.z),
            vm_row(m->m + 8, v.x, v.y, v.z), vm_row(m->m + 12, v.x, v.y, v.z)};
}

void vm_mult_matrix(mat4x_t* dst, const mat4x_t* a, const mat4x_t* b) {
    mat4x_t product;  // formed aside so dst may be a or b
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            fixed sum = 0;
            for (int k = 0; k < 4; ++k) sum = fixed_add(sum, fixed_mul(a->m[4 * r + k], b->m[4 * k + c]));
            product.m[4 * r + c] = sum;
        }
    }
    *dst = product;
}

void vm_print_matrix(FILE* out, const mat4x_t* m) {
    for (int i = 0; i < 16; ++i)
        std::fprintf(out, "%9.3f%c", m->m[i] / 65536.0, i % 4 == 3 ? '\n' : ' ');
}
