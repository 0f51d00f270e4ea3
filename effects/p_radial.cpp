// p_radial.cpp — the "radial" part: a fixed picture smeared from a wandering centre.
#include "effects/p_radial.h"

#include <cmath>
#include <cstring>

bool RadialPart::load(const DiagnosticSink& diagnostics, const char* path) {
    // Every frame copies a whole 640 x 480 picture over the target.
    return load_ppm_exact(path, frame_width, frame_height, picture_, diagnostics);
}

bool RadialPart::init(const DiagnosticSink& diagnostics, const LoadProgress&) {
    return load(diagnostics, "data/zolm.ppm");
}

void RadialPart::run(FrameTarget& target, uint32_t time, int32_t) {
    const float t = float(time) * 0.001f;
    if (!picture_.empty()) std::memcpy(target.fb, picture_.data(), picture_.size() * sizeof(uint32_t));
    // A Lissajous path within 100 pixels of the middle; the smear length pulses over 1..29.
    const int x = int(320 + 100 * std::sin(double(12 * t)));
    const int y = int(240 + 100 * std::cos(double(5 * t)));
    const float step = float(15 + 14 * std::sin(double(8 * t)));
    radial_blur(&target.fbimg, x, y, 0.8f, step);
}
