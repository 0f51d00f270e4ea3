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

namespace {

enum Value : size_t { wander, across, down, smear, length, swing, pulse };

}  // namespace

const PartValueTable& RadialPart::values() const {
    static const PartValueTable table = {
        {"wander", 100.0f, "how far in pixels the smear's centre strays from the middle"},
        {"across", 12.0f, "how fast the centre swings left and right, in radians per second"},
        {"down", 5.0f, "how fast the centre swings up and down, in radians per second"},
        {"smear", 0.8f, "how much of the picture each smear step keeps (0 to 1: longer trails)"},
        {"length", 15.0f, "the smear's mean length in steps"},
        {"swing", 14.0f, "how far the smear's length swings about its mean"},
        {"pulse", 8.0f, "how fast the smear's length swings, in radians per second"},
    };
    return table;
}

void RadialPart::run(FrameTarget& target, uint32_t time, int32_t) {
    const float t = float(time) * 0.001f;
    if (!picture_.empty()) std::memcpy(target.fb, picture_.data(), picture_.size() * sizeof(uint32_t));
    // A Lissajous path around the middle; the smear length pulses about its mean (1..29 by default).
    const double reach = value(target, wander);
    const int x = int(320 + reach * std::sin(double(value(target, across) * t)));
    const int y = int(240 + reach * std::cos(double(value(target, down) * t)));
    const float step = float(double(value(target, length)) +
                             double(value(target, swing)) * std::sin(double(value(target, pulse) * t)));
    radial_blur(&target.fbimg, x, y, value(target, smear), step);
}
