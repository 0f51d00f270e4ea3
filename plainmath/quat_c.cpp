// quat_c.cpp — plain quaternion products, rotation, interpolation and printing.
#include "plainmath/quat_c.h"

#include "plainmath/vmath.h"

vec4_t quat_mul(vec4_t q, vec4_t r) {
    const vec3_t qv{q.x, q.y, q.z}, rv{r.x, r.y, r.z};
    const vec3_t v = vec3_add(vec3_add(vec3_scale(rv, q.w), vec3_scale(qv, r.w)), vec3_cross(qv, rv));
    return {v.x, v.y, v.z, q.w * r.w - vec3_dot(qv, rv)};
}

vec4_t quat_conjugate(vec4_t q) { return {-q.x, -q.y, -q.z, q.w}; }

vec4_t quat_rotate(vec4_t q, float angle, float x, float y, float z) {
    const float s = std::sin(angle * 0.5f);
    return quat_mul(q, vec4_t{x * s, y * s, z * s, std::cos(angle * 0.5f)});
}

vec4_t quat_rotate_quat(vec4_t q, vec4_t r) { return quat_mul(quat_mul(r, q), quat_conjugate(r)); }

vec4_t quat_slerp(vec4_t q1, vec4_t q2, float t) {
    const float d = vec4_dot(q1, q2);
    const float theta = std::acos(d);
    const float wa = std::sin((1.0f - t) * theta);
    const float wb = std::sin(t * theta);
    const float inv = 1.0f / std::sin(theta);
    const vec4_t r{(wa * q1.x + wb * q2.x) * inv, (wa * q1.y + wb * q2.y) * inv,
                   (wa * q1.z + wb * q2.z) * inv, (wa * q1.w + wb * q2.w) * inv};
    return vec4_scale(r, 1.0f / std::sqrt(vec4_dot(r, r)));
}

void quat_print(std::FILE* out, vec4_t q) {
    std::fprintf(out, "([ %.4f %.4f %.4f ] %.4f)", double(q.x), double(q.y), double(q.z), double(q.w));
}
