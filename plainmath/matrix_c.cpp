// matrix_c.cpp — the plain 4×4 matrix routines.
#include "plainmath/matrix_c.h"

#include <cmath>
#include <cstring>  // memcpy of whole matrices

namespace {

// The starting point of every transform these routines build.
const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// memcpy forbids overlap, so callers pass a local array or the constant identity as the source,
// never dst itself.
void copy4(float dst[4][4], const float src[4][4]) { std::memcpy(dst, src, 16 * sizeof(float)); }

// m becomes m·t, formed from the old values before anything is stored.
void mul_right(float m[4][4], const float t[4][4]) {
    float p[4][4];
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 4; ++j)
            p[r][j] = m[r][0] * t[0][j] + m[r][1] * t[1][j] + m[r][2] * t[2][j] + m[r][3] * t[3][j];
    copy4(m, p);
}

float det3(const float b[3][3]) {
    return b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
           b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
           b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
}

// Determinant of the 3×3 minor of a without row skip_r and column skip_c.
float minor(const float a[4][4], int skip_r, int skip_c) {
    float b[3][3];
    // br and bc advance only for kept rows and columns, packing the nine remaining elements
    // together: with skip_r = 1, source rows 0, 2 and 3 land in rows 0, 1 and 2.
    for (int r = 0, br = 0; r < 4; ++r) {
        if (r == skip_r) continue;
        for (int c = 0, bc = 0; c < 4; ++c) {
            if (c == skip_c) continue;
            b[br][bc++] = a[r][c];
        }
        ++br;
    }
    return det3(b);
}

// The checkerboard sign of a cofactor: plus where row + column is even, minus where it is odd.
float sign_of(int parity) { return (parity & 1) ? -1.0f : 1.0f; }

}  // namespace

// The zero fourth row makes the determinant 0, so the result cannot be passed to m4_inverse as it
// stands.
void m3_to_m4(float dst[4][4], const float src[3][3]) {
    std::memset(dst, 0, 16 * sizeof(float));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) dst[r][c] = src[r][c];
}

void m4_to_m3(float dst[3][3], const float src[4][4]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) dst[r][c] = src[r][c];
}

// The offset is measured along the axes m has already set up: after a quarter turn about z,
// translating by x = 1 moves the result along +y. Only the last column of m changes.
void m4_translate(float m[4][4], float x, float y, float z) {
    float t[4][4];
    copy4(t, id);
    t[0][3] = x;
    t[1][3] = y;
    t[2][3] = z;
    mul_right(m, t);
}

void m4_rotate_x(float m[4][4], float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    float t[4][4];
    copy4(t, id);
    t[1][1] = c;
    t[1][2] = -s;
    t[2][1] = s;
    t[2][2] = c;
    mul_right(m, t);
}

void m4_rotate_y(float m[4][4], float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    float t[4][4];
    copy4(t, id);
    t[0][0] = c;
    // The sine signs are mirrored compared with the x and z rotations, because a right-handed turn
    // about y carries +z towards +x.
    t[0][2] = s;
    t[2][0] = -s;
    t[2][2] = c;
    mul_right(m, t);
}

void m4_rotate_z(float m[4][4], float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    float t[4][4];
    copy4(t, id);
    t[0][0] = c;
    t[0][1] = -s;
    t[1][0] = s;
    t[1][1] = c;
    mul_right(m, t);
}

// The axis must have unit length, otherwise the matrix is not a pure rotation. The diagonal form
// x² + (1 − x²)·cos equals cos + x²·(1 − cos); for the axis (0, 0, 1) the whole matrix reduces to
// that of m4_rotate_z.
void m4_rotate_axis(float m[4][4], float angle, float x, float y, float z) {
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float t = 1.0f - ca;
    float r[4][4];
    copy4(r, id);
    r[0][0] = x * x + (1.0f - x * x) * ca;
    r[0][1] = x * y * t - z * sa;
    r[0][2] = x * z * t + y * sa;
    r[1][0] = x * y * t + z * sa;
    r[1][1] = y * y + (1.0f - y * y) * ca;
    r[1][2] = y * z * t - x * sa;
    r[2][0] = x * z * t - y * sa;
    r[2][1] = y * z * t + x * sa;
    r[2][2] = z * z + (1.0f - z * z) * ca;
    mul_right(m, r);
}

void m4_rotate(float m[4][4], float x, float y, float z) {
    m4_rotate_x(m, x);
    m4_rotate_y(m, y);
    m4_rotate_z(m, z);
}

// This block is the transpose of what Quaternion::get_rotation_matrix builds, so the two are not
// interchangeable. For q = (0, 0, 0.7071; 0.7071) its first row is (0, -1, 0), turning +x to +y.
void m4_rotate_quat(float m[4][4], vec4_t q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    float r[4][4];
    copy4(r, id);
    r[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r[0][1] = 2.0f * (x * y - w * z);
    r[0][2] = 2.0f * (x * z + w * y);
    r[1][0] = 2.0f * (x * y + w * z);
    r[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r[1][2] = 2.0f * (y * z - w * x);
    r[2][0] = 2.0f * (x * z - w * y);
    r[2][1] = 2.0f * (y * z + w * x);
    r[2][2] = 1.0f - 2.0f * (x * x + y * y);
    mul_right(m, r);
}

void m4_transpose(float dst[4][4], const float src[4][4]) {
    // Collected in a local array, because writing straight into dst would destroy elements still
    // to be read when dst is src.
    float t[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[r][c] = src[c][r];
    copy4(dst, t);
}

float m4_determinant(const float m[4][4]) {
    float d = 0.0f;
    for (int k = 0; k < 4; ++k) d += sign_of(k) * m[0][k] * minor(m, 0, k);
    return d;
}

void m4_adjoint(float dst[4][4], const float src[4][4]) {
    float adj[4][4];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) adj[r][k] = sign_of(r + k) * minor(src, k, r);
    copy4(dst, adj);
}

// For the diagonal (2, 2, 2, 1) the determinant is 8 and the adjugate's diagonal (4, 4, 4, 8),
// giving (0.5, 0.5, 0.5, 1).
void m4_inverse(float dst[4][4], const float src[4][4]) {
    const float inv_det = 1.0f / m4_determinant(src);  // read before dst may overwrite src
    m4_adjoint(dst, src);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dst[r][c] *= inv_det;
}

// Five decimals are for reading, not for restoring values: 0.000001 prints as 0.00000.
void m3_print(std::FILE* out, const float m[3][3]) {
    for (int r = 0; r < 3; ++r)
        std::fprintf(out, "[ %12.5f %12.5f %12.5f ]\n", double(m[r][0]), double(m[r][1]),
                     double(m[r][2]));
}

void m4_print(std::FILE* out, const float m[4][4]) {
    for (int r = 0; r < 4; ++r)
        std::fprintf(out, "[ %12.5f %12.5f %12.5f %12.5f ]\n", double(m[r][0]), double(m[r][1]),
                     double(m[r][2]), double(m[r][3]));
}
