// p_amiga.h — the amiga part's ball motion, exposed so it can be checked on its own.
//
// The part's entry points are in effects/parts.h. Pure functions; any thread.
#pragma once

#include <cstdint>

// Where the ball is and how it is deformed at a time: centre (x, y, z), squash amount k
// (1 at the bottom of a bounce, 0 from the quarter bounce on, negative just before the next
// bottom) and vertical scale s. Every value is rounded to single precision as drawn.
struct BallPose {
    float x, y, z;
    float k, s;
};

BallPose ball_pose(uint32_t time);
