// p_amiga.cpp — placeholder until the effect lands: initialises and draws nothing.
#include "effects/parts.h"

int amiga_init() { return 0; }
void amiga_run(uint32_t, int32_t) {}
