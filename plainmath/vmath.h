// vmath.h — the plain vector records and the small vector helpers of the plain math routines.
//
// Offers vec2_t, vec3_t and vec4_t (plain float records, no behaviour) and inline helpers
// over them, each prefixed with its record's name so they never meet the renderer's
// fixed-point helpers or the Vector classes. A quaternion is a vec4_t with the vector part
// in x, y, z and the scalar in w. Everything is header-only and pure: any thread may use it.
#pragma once

#include <cmath>

struct vec2_t {
    float x, y;
};

struct vec3_t {
    float x, y, z;
};

struct vec4_t {
    float x, y, z, w;
};

inline vec3_t vec3_add(vec3_t a, vec3_t b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3_t vec3_sub(vec3_t a, vec3_t b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3_t vec3_scale(vec3_t a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float vec3_dot(vec3_t a, vec3_t b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3_t vec3_cross(vec3_t a, vec3_t b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float vec3_length(vec3_t a) { return std::sqrt(vec3_dot(a, a)); }
// One reciprocal, three multiplies; the zero vector gives not-a-number components.
inline vec3_t vec3_normalize(vec3_t a) { return vec3_scale(a, 1.0f / vec3_length(a)); }

inline float vec4_dot(vec4_t a, vec4_t b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline vec4_t vec4_scale(vec4_t a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
