// placeholder until the effect lands: initialises and draws nothing.
#include "effects/parts.h"

bool tunnel_init() { return true; }
void tunnel_run(uint32_t, int32_t) {}
