// ray.h — Ray: a ray through two points with the stack of refraction indices of the media it
// is inside.
//
// enter() pushes the index of the medium entered, leave() pops it; ior is the top of the
// stack or, with an empty stack, Ray::env_ior, the index of the surroundings. The ior before
// enter() and the argument of enter() are the two indices Vector3::refraction takes.
// Copying a ray copies its stack. Rays are independent values; only env_ior is shared, so
// changing it while other threads make rays or leave their last medium needs the caller's
// own lock.
#pragma once

#include <cstdint>
#include <vector>

#include "math/matrix.h"
#include "math/vector.h"

struct Ray {
    std::vector<float> ior_stack;  // innermost medium last
    Vector3 origin;
    Vector3 target;
    float weight = 1.0f;  // carried along, never read here
    float ior;
    uint32_t aux = 0;  // carried along, never read here

    // Constant-initialised, so rays made by static initialisers see 1.0 as well.
    static inline float env_ior = 1.0f;

    Ray() : ior(env_ior) {}
    Ray(const Vector3& origin_, const Vector3& target_)
        : origin(origin_), target(target_), ior(env_ior) {}

    void enter(float ior_new);
    // Pops the innermost medium; an empty stack is left alone and ior kept.
    void leave();

    // Both points moved by m as points: origin through all of m, the direction through its
    // 3×3 block. The stack and the other members are kept.
    void transform(const Matrix4x4& m);
    Ray transformed(const Matrix4x4& m) const;
};
