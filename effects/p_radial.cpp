// p_radial.cpp — the "radial" part: a fixed picture smeared from a wandering centre.
#include "effects/p_radial.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "demo/demo.h"
#include "effects/parts.h"

namespace {

std::vector<uint32_t> picture;  // empty until loaded

}  // namespace

bool radial_load(const char* path) {
    // Every frame copies a whole 640 x 480 picture over the target.
    return load_ppm_exact(path, frame_width, frame_height, picture, process_wide_sink());
}

bool radial_init() { return radial_load("data/zolm.ppm"); }

void radial_run(uint32_t time, int32_t) {
    const float t = float(time) * 0.001f;
    Image target{frame_width, frame_height, fb};
    if (!picture.empty()) std::memcpy(fb, picture.data(), picture.size() * sizeof(uint32_t));
    // A Lissajous path within 100 pixels of the middle; the smear length pulses over 1..29.
    const int x = int(320 + 100 * std::sin(double(12 * t)));
    const int y = int(240 + 100 * std::cos(double(5 * t)));
    const float step = float(15 + 14 * std::sin(double(8 * t)));
    radial_blur(&target, x, y, 0.8f, step);
}
