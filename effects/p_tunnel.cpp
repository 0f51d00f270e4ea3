// p_tunnel.cpp — the "tunnel" part: a turning, travelling tube with breathing fog.
#include "effects/p_tunnel.h"

#include <cmath>
#include <vector>

#include "math/portable_math.h"

namespace {

constexpr uint32_t fog_near = 0x22FFAA;  // green-cyan, shown where the sine is -1
constexpr uint32_t fog_far = 0xAA00FF;   // violet, shown where it is +1

// Fog colour weight: the integer part of (s * 0.5 + 0.5) * 255, kept to 0..255 (NaN gives 0).
int fog_weight(float s) {
    const float b = (s * 0.5f + 0.5f) * 255.0f;
    if (!(b >= 0.0f)) return 0;
    return b >= 255.0f ? 255 : int(b);
}

}  // namespace

uint32_t tunnel_replica_for(int32_t param) {
    if (param < 1) return 1;
    return param > int32_t(tunnel_pixels) ? tunnel_pixels : uint32_t(param);
}

bool TunnelPart::load(const DiagnosticSink& diagnostics, const char* path) {
    // The renderer reads 512 x 512 texels with a stride of 512, whatever the file holds.
    const int32_t side = int32_t(tunnel_tex_size);
    if (!load_ppm_exact(path, side, side, texture_pixels_, diagnostics)) return false;
    texture_ = Image{side, side, texture_pixels_.data()};
    view_.set_texture(&texture_);
    return true;
}

bool TunnelPart::init(const DiagnosticSink& diagnostics, const LoadProgress&) {
    view_.build_tables();
    return load(diagnostics, "data/tunnel.ppm");
}

// Read by index in run, in this order; the defaults are TunnelMotion's.
const PartValueTable& TunnelPart::values() const {
    static const TunnelMotion d;
    static const PartValueTable table = {
        {"speed", d.speed, "how far the wall travels per second (negative: backwards)"},
        {"turn", d.turn, "how fast the view turns about its first axis, per second"},
        {"tilt", d.tilt, "how fast the view turns about its second axis, per second"},
        {"breath", d.breath, "how fast the fog breathes, in radians per second"},
    };
    return table;
}

void TunnelPart::run(FrameTarget& target, uint32_t time, int32_t param) {
    const TunnelMotion motion{value(target, 0), value(target, 1), value(target, 2), value(target, 3)};
    render(target.fbimg, float(time) * 0.001f, tunnel_replica_for(param), motion);
}

void TunnelPart::render(Image& frame, float t, uint32_t replica, const TunnelMotion& motion) {
    const double s = pm::sin(double(motion.breath * t));
    const float s_single = float(s);
    view_.set_replica(replica);
    // The amplitude first: the fog distances are divided by the one in force when they are set.
    view_.set_fog_amp(1.0f);
    view_.set_fog_start(float(2 * s + 2.5));
    view_.set_fog_end(s_single + 6);
    view_.set_fog_color(Color(color_mix(fog_near, fog_far, fog_weight(s_single))));
    view_.set_rotation(Vector2(t * motion.turn, t * motion.tilt));
    view_.set_shift(t * motion.speed);
    view_.draw(frame);
}
