// parts.h — the entry points of the six effects, as the timeline registers them.
//
// Each effect is a pair of free functions over its module's state: an initialisation run
// once during start-up (after the renderer context exists) and a frame function that draws
// the whole picture for a time in ms into the current frame target (fb / cfb / fbimg).
// The 3D parts return 0 or -1 from their initialisation; app/parts.cpp wraps them.
#pragma once

#include <cstdint>

#include "demo/progress.h"

int slimy_init();
void slimy_run(uint32_t time, int32_t param);

bool tunnel_init();
void tunnel_run(uint32_t time, int32_t param);

bool radial_init();
void radial_run(uint32_t time, int32_t param);

int amiga_init();
void amiga_run(uint32_t time, int32_t param);

int glow_init();
void glow_run(uint32_t time, int32_t param);

bool eclipse_init();
// The same, moving the loading bar through its stretch while the pictures are rendered.
bool eclipse_init_with_progress(const LoadProgress& progress);
void eclipse_run(uint32_t time, int32_t param);
