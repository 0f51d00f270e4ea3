// vmath.h — the plain math routines' vector helpers and scalar helpers: numerical
// integration, the normal density and three cubic curve evaluators.
//
// The vector helpers are inline and prefixed with their record's name so they never meet
// the renderer's fixed-point helpers or the Vector classes. Everything here is pure and
// reads only constant tables: any thread may call it. Nothing is validated.
#pragma once

#include <cmath>

#include "plainmath/vec_t.h"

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

// Composite Simpson sum of f over [low, high] with n intervals: weights 1, 4, 2, ..., 4, 1
// times h/3. An odd n keeps the same weight pattern (the sum is then no longer Simpson's
// rule: x² over [0, 3] with n = 3 gives 7); n < 0 gives 0, n = 0 not a number.
float integral(float (*f)(float), float low, float high, int n);

// The normal density with that mean and standard deviation.
float gaussian(float x, float mean, float sdev);

// Cubic curves through four control values at parameter t: the uniform B-spline (it
// approaches p1 and p2), the Catmull-Rom spline (passes through p1 at t = 0 and p2 at
// t = 1) and the Bezier curve (passes through p0 and p3).
float bspline(float p0, float p1, float p2, float p3, float t);
float catmull_rom_spline(float p0, float p1, float p2, float p3, float t);
float bezier(float p0, float p1, float p2, float p3, float t);
