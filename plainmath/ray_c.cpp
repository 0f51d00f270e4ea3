// ray_c.cpp — transforming a plain ray.
#include "plainmath/ray_c.h"

#include "plainmath/vmath.h"

ray_t ray_transform(ray_t ray, const float m[4][4]) {
    const vec3_t o = ray.origin;
    const vec3_t d = vec3_sub(ray.target, ray.origin);
    const vec3_t origin{m[0][0] * o.x + m[0][1] * o.y + m[0][2] * o.z + m[0][3],
                        m[1][0] * o.x + m[1][1] * o.y + m[1][2] * o.z + m[1][3],
                        m[2][0] * o.x + m[2][1] * o.y + m[2][2] * o.z + m[2][3]};
    const vec3_t dir{m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z,
                     m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z,
                     m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z};
    return {origin, vec3_add(origin, dir)};
}
