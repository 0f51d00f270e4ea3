// png_write.h — writing an Image as an 8-bit RGB PNG (libpng), for screenshots and charts.
//
// Used by the front ends only (zolm-render, zolm-live); the core library stays free of libpng.
// Single-threaded per call; no shared state.
#pragma once

#include "image/image.h"

// Writes image as an RGB PNG (the fourth byte of each pixel is dropped). The file is written
// under "<path>.part", made new, and renamed, so a failure never leaves a truncated file under
// `path` and a link under the temporary name is never followed; the rules of save_image
// (image/image.h) apply. Returns false after one line on standard error:
// "save_png(<path>): <reason>".
bool save_png(const Image& image, const char* path);
