// placeholder until the effect lands: initialises and draws nothing.
#include "effects/parts.h"

bool eclipse_init() { return true; }
void eclipse_run(uint32_t, int32_t) {}
