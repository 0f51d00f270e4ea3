// p_glow.h — the glow part's tumble angle, exposed so it can be checked on its own.
//
// The part's entry points are in effects/parts.h. Pure function; any thread.
#pragma once

#include <cstdint>

// Degrees the object has turned, first about x and then about y, at a time: 50 per second,
// rounded to single precision as drawn.
float glow_angle(uint32_t time);
