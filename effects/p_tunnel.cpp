// p_tunnel.cpp — the "tunnel" part: a turning, travelling tube with breathing fog.
#include "effects/p_tunnel.h"

#include <cmath>
#include <vector>

#include "demo/demo.h"
#include "effects/parts.h"
#include "effects/tunnel.h"
#include "math/portable_math.h"

namespace {

std::vector<uint32_t> texture_pixels;
Image texture;
Image screen;

constexpr uint32_t fog_near = 0x22FFAA;  // green-cyan, shown where the sine is -1
constexpr uint32_t fog_far = 0xAA00FF;   // violet, shown where it is +1

// Fog colour weight: the integer part of (s * 0.5 + 0.5) * 255, kept to 0..255 (NaN gives 0).
int fog_weight(float s) {
    const float b = (s * 0.5f + 0.5f) * 255.0f;
    if (!(b >= 0.0f)) return 0;
    return b >= 255.0f ? 255 : int(b);
}

}  // namespace

bool tunnel_load(const char* path) {
    // The renderer reads 512 x 512 texels with a stride of 512, whatever the file holds.
    const int32_t side = int32_t(tunnel_tex_size);
    if (!load_ppm_exact(path, side, side, texture_pixels, process_wide_sink())) return false;
    texture = Image{side, side, texture_pixels.data()};
    TunnelTex(&texture);
    return true;
}

bool tunnel_init() {
    InitTunnel();  // the direction and sine tables now, behind the loading bar, not on the first frame
    return tunnel_load("data/tunnel.ppm");
}

uint32_t tunnel_replica_for(int32_t param) {
    if (param < 1) return 1;
    return param > int32_t(tunnel_pixels) ? tunnel_pixels : uint32_t(param);
}

void tunnel_run(uint32_t time, int32_t param) {
    TunnelReplica(tunnel_replica_for(param));
    tunnel_render(float(time) * 0.001f);
}

void tunnel_render(float t) {
    screen = Image{int32_t(tunnel_width), int32_t(tunnel_height), fb};
    const double s = pm::sin(double(10 * t));
    TunnelFogStart(float(2 * s + 2.5));
    const float s_single = float(s);
    TunnelFogEnd(s_single + 6);
    TunnelFogColor(Color(color_mix(fog_near, fog_far, fog_weight(s_single))));
    TunnelFogAmp(1.0f);
    TunnelRot(Vector2(t * 0.125f, t * 0.33333334f));
    TunnelShift(t * 4);
    Tunnel(screen);
}

void tunnel_cleanup() {}
