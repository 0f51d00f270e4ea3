// p_glow.cpp — placeholder until the effect lands: initialises and draws nothing.
#include "effects/parts.h"

int glow_init() { return 0; }
void glow_run(uint32_t, int32_t) {}
