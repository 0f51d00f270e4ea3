// vec_t.h — the plain vector records vec2_t, vec3_t and vec4_t: floats x, y, z, w in that
// order and no behaviour. The plain math routines pass them by value and the Vector classes
// of math/vector.h can be built from them. A quaternion record is a vec4_t with the vector
// part in x, y, z and the scalar in w.
#pragma once

struct vec2_t {
    float x, y;
};

struct vec3_t {
    float x, y, z;
};

struct vec4_t {
    float x, y, z, w;
};
