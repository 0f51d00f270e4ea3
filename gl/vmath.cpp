// vmath.cpp — fixed-point vector and matrix helpers.
#include "gl/vmath.h"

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
