// placeholder until the effect lands: initialises and draws nothing.
#include "effects/parts.h"

bool radial_init() { return true; }
void radial_run(uint32_t, int32_t) {}
