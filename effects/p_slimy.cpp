// p_slimy.cpp — placeholder until the effect lands: initialises and draws nothing.
#include "effects/parts.h"

int slimy_init() { return 0; }
void slimy_run(uint32_t, int32_t) {}
