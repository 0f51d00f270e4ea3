// tunnel.cpp — per-pixel view directions and a sine table turn a tube into a frame.
#include "effects/tunnel.h"

#include <cmath>
#include <cstring>

#include "math/matrix.h"
#include "math/portable_math.h"  // the same bits on every C library

namespace {

constexpr unsigned sine_entries = 1000;
// An index of exactly 1000 (a ray along the axis) gets one more zero entry: the ray never
// meets the wall, the same as entry 999.
constexpr unsigned sine_slots = sine_entries + 1;
constexpr float sine_factor = 0.001001001f;  // bit pattern 0x3A833405, about 1/999

// Weight classes of the per-index fog table.
constexpr int16_t pure_fog = -1;
constexpr int16_t plain_texel = 256;

// Beyond this a shifted v * 255 could leave the range of the integer conversion.
constexpr float max_shift = 1125899906842624.0f;  // 2^50

TunnelSettings settings;
bool first_time = true;
Vector3 tunnel_vecs[tunnel_pixels];
float sines[sine_slots];
float distances[sine_slots];  // 1 / sines[k], the distance along the ray to the wall

// Derived from the settings before a frame, so the per-pixel path holds no fog arithmetic.
bool derived_stale = true;
int16_t fog_weight[sine_slots];  // pure_fog, plain_texel or the band weight 0..255
bool view_valid = true;          // finite axes and a sane shift; otherwise every weight is fog
const uint32_t* texels = nullptr;
const uint32_t blank_texture[tunnel_tex_size * tunnel_tex_size] = {};

void build_tables() {
    for (unsigned row = 0; row < tunnel_height; ++row) {
        const float y = float(int(row) - 240) * 0.004166667f;
        for (unsigned col = 0; col < tunnel_width; ++col) {
            const float x = float(int(col) - 320) * 0.003125f * 1.3333334f;
            tunnel_vecs[row * tunnel_width + col] = Vector3(x, y, 1).normalized();
        }
    }
    for (unsigned k = 0; k < sine_entries; ++k) {
        const float a = float(k) * sine_factor;
        sines[k] = float(pm::sin(double(pm::acosf(a))));  // acos in single precision, sin in double
    }
    sines[sine_entries] = 0.0f;
    for (unsigned k = 0; k < sine_slots; ++k) distances[k] = 1.0f / sines[k];
    first_time = false;
}

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Band weight: the integer part of f*f*255, kept to 0..255. Clamped as a float so that a
// degenerate band (NaN or infinite f) cannot overflow the conversion.
int16_t band_weight(float t) {
    const float f = (t - settings.fog_start) / (settings.fog_end - settings.fog_start);
    const float b = f * f * 255.0f;
    if (!(b >= 0.0f)) return 0;
    if (b >= 256.0f) return 255;
    return int16_t(b);
}

void derive() {
    if (first_time) build_tables();
    // The texture is looked at every time: its record may have been refilled since TunnelTex.
    const Image* tex = settings.tex;
    const bool usable = tex && tex->pixels &&
                        int64_t(tex->width) * tex->height >= int64_t(tunnel_tex_size) * tunnel_tex_size;
    texels = usable ? tex->pixels : blank_texture;
    if (!derived_stale) return;

    // Non-finite axes or an enormous shift would poison the texture coordinates: all fog then.
    view_valid = finite(settings.dir) && finite(settings.diry) && std::fabs(settings.shift) < max_shift;
    for (unsigned k = 0; k < sine_slots; ++k) {
        const float sn = sines[k];
        // A ray that never meets the wall (sine 0) sees only fog, even with no fog distance set.
        if (!view_valid || sn < settings.inv_fog_end || sn == 0.0f)
            fog_weight[k] = pure_fog;
        else if (sn > settings.inv_fog_start)
            fog_weight[k] = plain_texel;
        else
            fog_weight[k] = band_weight(distances[k]);
    }
    derived_stale = false;
}

// The sine-table index of a view direction: |1000 * cos| truncated, at most 1000 (NaN too).
inline unsigned sine_index(const Vector3& view, const Vector3& dir) {
    const float d = view.x * dir.x + view.y * dir.y + view.z * dir.z;
    const float scaled = std::fabs(1000.0f * d);
    // Clamped as a float (a min instruction) before converting; NaN also becomes 1000.
    return unsigned(int32_t(scaled < 1000.0f ? scaled : 1000.0f));
}

// color_mix(texel, fog, w) for a w already within 0..255, so without its clamp.
inline uint32_t fog_mix(uint32_t texel, uint32_t fog, uint32_t w) {
    return 0xFF000000u | mix_bytes(texel, fog, 255 - w, w);
}

// The settings one frame needs, copied out so that they stay in registers while pixels
// are written (a store through a uint32_t pointer could otherwise alias the fog colour).
struct View {
    Vector3 dir;
    Vector3 across;
    float shift;
    uint32_t fog;
    const uint32_t* texels;
};

View current_view() { return View{settings.dir, settings.diry, settings.shift, settings.fog_color.value, texels}; }

// One pixel with the derived tables current; the hot path of Tunnel.
inline uint32_t shade(const View& view_of, unsigned p) {
    const Vector3& view = tunnel_vecs[p];
    const Vector3& dir = view_of.dir;
    const unsigned index = sine_index(view, dir);
    const int16_t weight = fog_weight[index];
    if (weight == pure_fog) return view_of.fog;

    const float t = distances[index];
    const float hx = view.x * t, hy = view.y * t, hz = view.z * t;
    const Vector3& across = view_of.across;
    const float u = hx * across.x + hy * across.y + hz * across.z;
    const float v = (hx * dir.x + hy * dir.y + hz * dir.z + view_of.shift) * 0.5f;
    const uint32_t texel =
        view_of.texels[tunnel_tex_coord(v * 255.0f) * tunnel_tex_size + tunnel_tex_coord(u * 255.0f)];
    if (weight == plain_texel) return texel;
    return fog_mix(texel, view_of.fog, uint32_t(weight));
}

// Shift bound for the batched path: below it v * 255 fits a 32-bit conversion.
constexpr float batch_max_shift = 8388608.0f;  // 2^23

// A run of consecutive pixels in stages, each a simple loop over the run: the ray and texture
// arithmetic is then done several pixels at a time (vectorised), and the texel fetches of the
// run are all known before the first is needed. Same arithmetic as shade, so same pixels.
void shade_run(const View& vw, unsigned first, unsigned count, uint32_t* out) {
    constexpr unsigned run = 256;
    unsigned index[run];
    float dist[run];
    uint32_t offset[run];
    const Vector3* views = tunnel_vecs + first;
    const Vector3 dir = vw.dir, across = vw.across;
    const float shift = vw.shift;
    for (unsigned done = 0; done < count; done += run, views += run, out += run) {
        const unsigned n = count - done < run ? count - done : run;
        for (unsigned i = 0; i < n; ++i) index[i] = sine_index(views[i], dir);
        // Rays that never meet the wall (infinite distance) are fog; 0 keeps their maths finite.
        for (unsigned i = 0; i < n; ++i)
            dist[i] = fog_weight[index[i]] == pure_fog ? 0.0f : distances[index[i]];
        for (unsigned i = 0; i < n; ++i) {
            const Vector3& view = views[i];
            const float t = dist[i];
            const float hx = view.x * t, hy = view.y * t, hz = view.z * t;
            const float u = hx * across.x + hy * across.y + hz * across.z;
            const float v = (hx * dir.x + hy * dir.y + hz * dir.z + shift) * 0.5f;
            const uint32_t cu = uint32_t(int32_t(u * 255.0f)) & (tunnel_tex_size - 1);
            const uint32_t cv = uint32_t(int32_t(v * 255.0f)) & (tunnel_tex_size - 1);
            offset[i] = cv * tunnel_tex_size + cu;
        }
        for (unsigned i = 0; i < n; ++i) {
            const int16_t weight = fog_weight[index[i]];
            if (weight == pure_fog) {
                out[i] = vw.fog;
                continue;
            }
            const uint32_t texel = vw.texels[offset[i]];
            out[i] = weight == plain_texel ? texel : fog_mix(texel, vw.fog, uint32_t(weight));
        }
    }
}

}  // namespace

void InitTunnel() {
    build_tables();
    derived_stale = true;
}

void TunnelReplica(unsigned n) { settings.replica = n == 0 ? 1 : n; }

void TunnelFogColor(const Color& color) { settings.fog_color = color; }

void TunnelRot(const Vector2& r) {
    settings.rot = r;
    Matrix3x3 m;
    m.set_rotation(Vector3(r));  // third angle 1: a fixed turn of 1 radian about z
    settings.dir = Vector3(0, 0, 1).transformed(m);
    settings.diry = Vector3(1, 0, 0).transformed(m);
    derived_stale = true;
}

void TunnelTex(const Image* img) {
    settings.tex = img;
    derived_stale = true;
}

void TunnelShift(float s) {
    settings.shift = s;
    derived_stale = true;
}

void TunnelFogStart(float d) {
    settings.fog_start = (1.0f / settings.fog_amp) * d;
    settings.inv_fog_start = 1.0f / settings.fog_start;
    derived_stale = true;
}

void TunnelFogEnd(float d) {
    settings.fog_end = (1.0f / settings.fog_amp) * d;
    settings.inv_fog_end = 1.0f / settings.fog_end;
    derived_stale = true;
}

void TunnelFogAmp(float a) { settings.fog_amp = a; }

const TunnelSettings& tunnel_settings() { return settings; }

uint32_t TunnelPixel(unsigned p) {
    derive();
    return p < tunnel_pixels ? shade(current_view(), p) : settings.fog_color.value;
}

float TunnelSine(unsigned p) {
    derive();
    return p < tunnel_pixels ? sines[sine_index(tunnel_vecs[p], settings.dir)] : 0.0f;
}

void Tunnel(Image& img) {
    // Up to 640 x 480 pixels are written: a smaller (or missing) target is left alone.
    if (!img.pixels || int64_t(img.width) * img.height < int64_t(tunnel_pixels)) return;
    derive();
    const View view = current_view();
    uint32_t* out = img.pixels;
    const unsigned replica = settings.replica;
    if (replica == 1) {
        if (view_valid && std::fabs(view.shift) < batch_max_shift) {
            shade_run(view, 0, tunnel_pixels, out);
        } else {
            for (unsigned p = 0; p < tunnel_pixels; ++p) out[p] = shade(view, p);
        }
        return;
    }
    // 64-bit position: p + replica cannot wrap around for any count.
    size_t o = 0;
    for (uint64_t p = 0; p < tunnel_pixels; p += replica) out[o++] = shade(view, unsigned(p));

    // The packed block is repeated; a count above 307200 leaves an empty block, nothing to copy.
    const size_t block = (tunnel_pixels * sizeof(uint32_t) / replica) & 0x1FFFFCu;
    if (block == 0) return;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
    for (unsigned k = 1; k < replica; ++k) std::memcpy(bytes + size_t(k) * block, bytes, block);
}

uint32_t tunnel_pixel_reference(unsigned p) {
    if (first_time) build_tables();
    const uint32_t fog = settings.fog_color.value;
    // A view that cannot be drawn (non-finite axes, a shift too large for the texture
    // coordinates) is all fog; so is a pixel outside the frame.
    if (p >= tunnel_pixels || !finite(settings.dir) || !finite(settings.diry) ||
        !(std::fabs(settings.shift) < max_shift))
        return fog;
    const Vector3& view = tunnel_vecs[p];
    const Vector3& dir = settings.dir;
    const Vector3& across = settings.diry;

    const float d = view.x * dir.x + view.y * dir.y + view.z * dir.z;
    const float scaled = std::fabs(1000.0f * d);
    const unsigned index = scaled < 1000.0f ? unsigned(scaled) : 1000;  // a ray along the axis: 1000
    const float sn = sines[index];
    if (sn < settings.inv_fog_end || sn == 0.0f) return fog;  // beyond the fog, or never at the wall

    const float t = 1.0f / sn;
    const float hx = view.x * t, hy = view.y * t, hz = view.z * t;
    const float u = hx * across.x + hy * across.y + hz * across.z;
    const float v = (hx * dir.x + hy * dir.y + hz * dir.z + settings.shift) * 0.5f;
    const uint32_t cu = uint32_t(int64_t(u * 255.0f)) & 0x1FF;
    const uint32_t cv = uint32_t(int64_t(v * 255.0f)) & 0x1FF;
    const Image* tex = settings.tex;
    const bool usable = tex && tex->pixels &&
                        int64_t(tex->width) * tex->height >= int64_t(tunnel_tex_size) * tunnel_tex_size;
    const uint32_t texel = usable ? tex->pixels[cv * tunnel_tex_size + cu] : 0;
    if (sn > settings.inv_fog_start) return texel;

    // Inside the fog band: the fog grows with the square of the position in the band.
    const float f = (t - settings.fog_start) / (settings.fog_end - settings.fog_start);
    const float b_float = f * f * 255.0f;
    const uint32_t b = !(b_float >= 0.0f) ? 0 : (b_float >= 256.0f ? 255 : uint32_t(b_float));
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t texel_channel = (texel >> shift) & 255, fog_channel = (fog >> shift) & 255;
        result |= ((texel_channel * (255 - b) + fog_channel * b) >> 8) << shift;
    }
    return result;
}

void tunnel_reference(Image& img) {
    if (!img.pixels || int64_t(img.width) * img.height < int64_t(tunnel_pixels)) return;
    // Every replica-th pixel, packed at the start of the frame.
    const unsigned replica = settings.replica;
    size_t o = 0;
    for (uint64_t p = 0; p < tunnel_pixels; p += replica) img.pixels[o++] = tunnel_pixel_reference(unsigned(p));
    if (replica < 2) return;
    // Then the first B bytes (B a multiple of 4) copied replica - 1 times behind themselves.
    const size_t block_bytes = (size_t(tunnel_pixels) * 4 / replica) & 0x1FFFFCu;
    const size_t block = block_bytes / 4;
    if (block == 0) return;  // more replicas than pixels: nothing to copy
    for (unsigned k = 1; k < replica; ++k)
        for (size_t i = 0; i < block; ++i) img.pixels[k * block + i] = img.pixels[i];
}
