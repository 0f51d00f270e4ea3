// eclipse.h — the eclipse corona: 128 noise pictures rendered at start-up, played as a loop.
//
// The demo uses only eclipse_init and eclipse_run (effects/parts.h). The steps below are
// exposed so tests and benchmarks can load a gradient from any path and render single
// pictures. Everything runs on the calling thread except eclipse_render_all, which spreads
// the pictures over worker threads and still reports progress on the calling thread, in order.
#pragma once

#include <cstdint>

#include "demo/progress.h"
#include "image/image.h"

constexpr int flame_count = 128;
constexpr int flame_size = 400;  // width and height of each picture

// Turbulence: sum over octaves o < n of |noise3(2^o (x, y, z))| * 0.5^o; 0 when n < 1.
float sum_abs_noise(float x, float y, float z, int n);

// Loads the colour ramp (first row of the picture, at least 1 x 1) and allocates the
// pictures, all black. False after reporting why (diag/diagnostics.h; a console prints it on
// standard error).
bool eclipse_load(const char* gradient_path);

// Renders picture n (0..127) with the loaded ramp.
void eclipse_render(int n);
// Renders rows first..end-1 of picture n only (a front end that hands control back often);
// the rows come out as eclipse_render makes them once the noise tables are filled (noise3).
void eclipse_render_rows(int n, int first, int end);

// Renders all pictures with up to `threads` workers (0: on the calling thread). After each
// picture, in order and on the calling thread, the bar moves one 128th of the way from
// progress.from to progress.to (from 0.25: 0.25 + (n + 1) * 0.005859375).
void eclipse_render_all(unsigned threads, const LoadProgress& progress);

// A front end that must hand control back between pictures (a browser page) defers them:
// eclipse_init then only loads, and the front end calls eclipse_render_next until it returns
// false (loading a ramp starts the sequence over). Each call renders the next picture on the calling thread and reports progress as
// eclipse_render_all does.
void eclipse_defer_pictures(bool defer);
bool eclipse_render_next(const LoadProgress& progress);
// The same over the stretch that start-up handed eclipse_init_with_progress.
bool eclipse_render_next();

// Picture n as rendered so far.
const Image& eclipse_picture(int n);
