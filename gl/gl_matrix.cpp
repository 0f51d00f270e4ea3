// gl_matrix.cpp — the three matrix stacks and every transform that post-multiplies a top.
#include <cmath>  // sqrt, sin, cos, tan for the float-built matrices

#include "gl/gl_context.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Every operation that changes a top makes the cached projection × modelview stale.
void post_multiply(gl_state_t& state, const mat4x_t& m) {
    mat4x_t& top = gl_top(state);
    // The top is both left operand and destination, so vm_mult_matrix has to allow the two to
    // overlap. With m on the right, the transform issued last is the first to act on a vertex.
    vm_mult_matrix(&top, &top, &m);
    state.combined_valid = false;
}

// Rows of a float matrix, row by row, each entry converted on its own.
mat4x_t from_floats(const float* f) {
    mat4x_t m;
    for (int i = 0; i < 16; ++i) m.m[i] = float_to_fixed(f[i]);
    return m;
}

// Builds the axis-angle rotation matrix in floating point and converts it to fixed only at the
// end. The axis may have any ordinary non-zero length, since it is scaled to unit length first.
// For 90 degrees about (0, 0, 2), z becomes 1, co about 0 and si 1, so r[1] is -1 and r[4] is 1:
// the x axis turns onto the y axis.
void rotate_about_axis(gl_state_t& state, float angle, float x, float y, float z) {
    const float inv = 1.0f / std::sqrt(x * x + y * y + z * z);
    x *= inv;
    y *= inv;
    z *= inv;
    const double theta = angle * kDegToRad;
    const double co = std::cos(theta), si = std::sin(theta);
    const float r[16] = {
        float(x * x + co * (1 - x * x)), float(x * y * (1 - co) - z * si), float(x * z * (1 - co) + y * si), 0,
        float(x * y * (1 - co) + z * si), float(y * y + co * (1 - y * y)), float(y * z * (1 - co) - x * si), 0,
        float(x * z * (1 - co) - y * si), float(y * z * (1 - co) + x * si), float(z * z + co * (1 - z * z)), 0,
        0, 0, 0, 1};
    post_multiply(state, from_floats(r));
}

// Rotation about coordinate axis 0 (x), 1 (y) or 2 (z); each checks glBegin on its own.
void rotate_about_coordinate_axis(gl_state_t& state, int axis, float degrees) {
    if (gl_refuse_inside(state)) return;
    const float theta = float(degrees * kDegToRad);
    const float co = float(std::cos(double(theta))), si = float(std::sin(double(theta)));
    // Taking the next two axes cyclically keeps the sign of the sine right for all three cases.
    // Axis 1 gives a = 2 and b = 0, so -si lands in r[8] and +si in r[2], as in the general matrix
    // above.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;  // the plane the rotation turns
    float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Entry 4 * row + column becomes 5 * a on the diagonal.
    r[5 * a] = co;
    r[4 * a + b] = -si;
    r[4 * b + a] = si;
    r[5 * b] = co;
    post_multiply(state, from_floats(r));
}

// What gluPerspective multiplies by.
mat4x_t perspective(float fovy, float aspect, float znear, float zfar) {
    // The focal factor is the cotangent of half the vertical angle: a fovy of 90 degrees gives h =
    // 45 degrees and f = 1.
    const float h = float(fovy * kDegToRad) * 0.5f;
    const float f = float(1.0 / std::tan(double(h)));
    float p[16] = {};
    p[0] = f / aspect;
    p[5] = f;
    // These two entries take the near plane to depth -1 and the far plane to +1 after the divide
    // by w. With 1 and 1000 they are about -1.002 and -2.002, so z = -1 gives -1 over w = 1, and z
    // = -1000 gives 1000 over w = 1000.
    p[10] = (zfar + znear) / (znear - zfar);
    p[11] = 2 * zfar * znear / (znear - zfar);
    // Makes w equal to -z, as the eye looks along the negative z axis.
    p[14] = -1;
    return from_floats(p);
}

void translate(gl_state_t& state, fixed x, fixed y, fixed z) {
    mat4x_t t = mat4x_identity;
    t.m[3] = x;
    t.m[7] = y;
    t.m[11] = z;
    post_multiply(state, t);
}

}  // namespace

// Leaves one matrix on each stack: the default perspective for projection, identity for the other
// two. The selected stack ends up as modelview.
void gl_reset_matrices(gl_state_t& state) {
    for (int i = 0; i < 3; ++i) {
        // The depth counts the entries in use, so the top sits at index depth - 1 and the depth
        // never falls below 1.
        state.stack_depth[i] = 1;
        state.stacks[i][0] = mat4x_identity;
    }
    // post_multiply works on the selected stack, so projection is selected just for this step,
    // after the loop has given it an identity to multiply.
    state.matrix_mode = 1;
    post_multiply(state, perspective(45.0f, 1.333333f, 1.0f, 1000.0f));
    state.matrix_mode = 0;
    state.combined_valid = false;
}

void glMatrixMode(unsigned mode) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    // The three mode constants are consecutive, so a range check is enough and the difference is
    // the stack index: GL_PROJECTION gives 1.
    if (mode < GL_MODELVIEW || mode > GL_TEXTURE) {
        gl_record_error(state, GL_INVALID_ENUM);
        return;
    }
    state.matrix_mode = int(mode - GL_MODELVIEW);
}

void glLoadIdentity() {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    gl_top(state) = mat4x_identity;
    state.combined_valid = false;
}

void glLoadMatrixf(const float* m) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state) || !m) return;
    gl_top(state) = from_floats(m);
    state.combined_valid = false;
}

void glLoadMatrixx(const fixed* m) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state) || !m) return;
    for (int i = 0; i < 16; ++i) gl_top(state).m[i] = m[i];
    state.combined_valid = false;
}

void glMultMatrixf(const float* m) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state) || !m) return;
    post_multiply(state, from_floats(m));
}

void glMultMatrixx(const fixed* m) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state) || !m) return;
    mat4x_t x;
    for (int i = 0; i < 16; ++i) x.m[i] = m[i];
    post_multiply(state, x);
}

void glPushMatrix() {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    int& depth = state.stack_depth[state.matrix_mode];
    // At this depth the last entry is already in use, and another push would write past the end of
    // the stack.
    if (depth == kMatrixStackDepth) {
        gl_record_error(state, GL_STACK_OVERFLOW);
        return;
    }
    mat4x_t* stack = state.stacks[state.matrix_mode];
    stack[depth] = stack[depth - 1];
    ++depth;  // the combined matrix stays valid: the new top equals the old
}

void glPopMatrix() {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    int& depth = state.stack_depth[state.matrix_mode];
    // The bottom matrix cannot be popped, so there is a current top at all times.
    if (depth == 1) {
        gl_record_error(state, GL_STACK_UNDERFLOW);
        return;
    }
    --depth;
    // The uncovered matrix may differ from the one just dropped, unlike after a push.
    state.combined_valid = false;
}

void glTranslatex(fixed x, fixed y, fixed z) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    translate(state, x, y, z);
}

void glTranslatef(float x, float y, float z) {
    // The glBegin check is left to the fixed form, which also does the work.
    glTranslatex(float_to_fixed(x), float_to_fixed(y), float_to_fixed(z));
}

void glScalex(fixed x, fixed y, fixed z) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    mat4x_t s = mat4x_identity;
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    post_multiply(state, s);
}

void glScalef(float x, float y, float z) { glScalex(float_to_fixed(x), float_to_fixed(y), float_to_fixed(z)); }

void glRotatef(float angle, float x, float y, float z) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    rotate_about_axis(state, angle, x, y, z);
}

void glRotatex(fixed angle, fixed x, fixed y, fixed z) {
    glRotatef(fixed_to_float(angle), fixed_to_float(x), fixed_to_float(y), fixed_to_float(z));
}

void glRotateEulerf(float ax, float ay, float az) {
    gl_state_t& state = gl_ctx().state;
    // Each turn is post-multiplied, giving top × Rx × Ry × Rz, so a vertex is turned about z first
    // and x last.
    rotate_about_coordinate_axis(state, 0, ax);
    rotate_about_coordinate_axis(state, 1, ay);
    rotate_about_coordinate_axis(state, 2, az);
}

void glRotateEulerx(fixed ax, fixed ay, fixed az) {
    glRotateEulerf(fixed_to_float(ax), fixed_to_float(ay), fixed_to_float(az));
}

void gluPerspective(float fovy, float aspect, float znear, float zfar) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    post_multiply(state, perspective(fovy, aspect, znear, zfar));
}

void gluLookAt(float ex, float ey, float ez, float cx, float cy, float cz, float ux, float uy,
               float uz) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    // f is the viewing direction, from the eye to the centre. The two points must differ, and the
    // up vector must be neither zero nor parallel to f, for the axes below to be defined.
    float fx = cx - ex, fy = cy - ey, fz = cz - ez;
    const float flen = std::sqrt(fx * fx + fy * fy + fz * fz);
    fx /= flen;
    fy /= flen;
    fz /= flen;
    const float ulen = std::sqrt(ux * ux + uy * uy + uz * uz);
    ux /= ulen;
    uy /= ulen;
    uz /= ulen;
    // Neither s nor u is renormalised: both keep the length sin(angle between f and up).
    const float sx = fy * uz - fz * uy, sy = fz * ux - fx * uz, sz = fx * uy - fy * ux;
    const float vx = sy * fz - sz * fy, vy = sz * fx - sx * fz, vz = sx * fy - sy * fx;
    // The rows are the side, up and backward axes in world coordinates, so the viewing direction
    // lands on -z. An eye at (0, 0, 5) looking at the origin with up (0, 1, 0) gives s = (1, 0,
    // 0), v = (0, 1, 0) and -f = (0, 0, 1), which is the identity.
    const float view[16] = {sx, sy, sz, 0, vx, vy, vz, 0, -fx, -fy, -fz, 0, 0, 0, 0, 1};
    post_multiply(state, from_floats(view));
    // Multiplied in after the rotation so that it acts on vertices before it: the eye moves to the
    // origin, then the axes are turned. In the same example the origin ends up at z = -5.
    translate(state, float_to_fixed(-ex), float_to_fixed(-ey), float_to_fixed(-ez));
}
