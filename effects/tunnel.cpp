// tunnel.cpp — per-pixel view directions and a sine table turn a tube into a frame.
#include "effects/tunnel.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "math/matrix.h"
#include "math/portable_math.h"  // the same bits on every C library

namespace {

constexpr unsigned sine_entries = 1000;
// An index of exactly 1000 (a ray along the axis) gets one more zero entry: the ray never
// meets the wall, the same as entry 999.
constexpr unsigned sine_slots = tunnel_sine_slots;
static_assert(sine_slots == sine_entries + 1, "one slot past the last angle");
constexpr float sine_factor = 0.001001001f;  // bit pattern 0x3A833405, about 1/999

// Weight classes of the per-index fog table.
constexpr int16_t pure_fog = -1;
constexpr int16_t plain_texel = 256;

// Beyond this a shifted v * 255 could leave the range of the integer conversion.
constexpr float max_shift = 1125899906842624.0f;  // 2^50

const uint32_t blank_texture[tunnel_tex_size * tunnel_tex_size] = {};

}  // namespace

struct TunnelView::Tables {
    std::vector<Vector3> vecs = std::vector<Vector3>(tunnel_pixels);  // the view direction of each pixel
    float sines[sine_slots];
    float distances[sine_slots];  // 1 / sines[k], the distance along the ray to the wall

    Tables() {
        for (unsigned row = 0; row < tunnel_height; ++row) {
            const float y = float(int(row) - 240) * 0.004166667f;
            for (unsigned col = 0; col < tunnel_width; ++col) {
                const float x = float(int(col) - 320) * 0.003125f * 1.3333334f;
                vecs[row * tunnel_width + col] = Vector3(x, y, 1).normalized();
            }
        }
        for (unsigned k = 0; k < sine_entries; ++k) {
            const float a = float(k) * sine_factor;
            sines[k] = float(pm::sin(double(pm::acosf(a))));  // acos in single precision, sin in double
        }
        sines[sine_entries] = 0.0f;
        for (unsigned k = 0; k < sine_slots; ++k) distances[k] = 1.0f / sines[k];
    }
};

namespace {

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Band weight: the integer part of f*f*255, kept to 0..255. Clamped as a float so that a
// degenerate band (NaN or infinite f) cannot overflow the conversion.
int16_t band_weight(const TunnelSettings& settings, float t) {
    const float f = (t - settings.fog_start) / (settings.fog_end - settings.fog_start);
    const float b = f * f * 255.0f;
    if (!(b >= 0.0f)) return 0;
    if (b >= 256.0f) return 255;
    return int16_t(b);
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

// What one frame needs, copied out so that it stays in registers while pixels are written (a
// store through a uint32_t pointer could otherwise alias the fog colour).
struct View {
    Vector3 dir;
    Vector3 across;
    float shift;
    uint32_t fog;
    const uint32_t* texels;
    const Vector3* vecs;
    const float* distances;
    const int16_t* fog_weight;
};

// One pixel with the derived tables current; the hot path of draw.
inline uint32_t shade(const View& view_of, unsigned p) {
    const Vector3& view = view_of.vecs[p];
    const Vector3& dir = view_of.dir;
    const unsigned index = sine_index(view, dir);
    const int16_t weight = view_of.fog_weight[index];
    if (weight == pure_fog) return view_of.fog;

    const float t = view_of.distances[index];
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
    const Vector3* views = vw.vecs + first;
    const Vector3 dir = vw.dir, across = vw.across;
    const float shift = vw.shift;
    const int16_t* fog_weight = vw.fog_weight;
    const float* distances = vw.distances;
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

bool usable_texture(const Image* tex) {
    return tex && tex->pixels && int64_t(tex->width) * tex->height >= int64_t(tunnel_tex_size) * tunnel_tex_size;
}

}  // namespace

TunnelView::TunnelView() = default;
TunnelView::~TunnelView() = default;

void TunnelView::build_tables() {
    if (!tables_) tables_ = std::make_unique<Tables>();
}

void TunnelView::derive() {
    build_tables();
    // The texture is looked at every time: its record may have been refilled since set_texture.
    texels_ = usable_texture(settings_.tex) ? settings_.tex->pixels : blank_texture;
    if (!derived_stale_) return;

    // Non-finite axes or an enormous shift would poison the texture coordinates: all fog then.
    view_valid_ = finite(settings_.dir) && finite(settings_.diry) && std::fabs(settings_.shift) < max_shift;
    for (unsigned k = 0; k < sine_slots; ++k) {
        const float sn = tables_->sines[k];
        // A ray that never meets the wall (sine 0) sees only fog, even with no fog distance set.
        if (!view_valid_ || sn < settings_.inv_fog_end || sn == 0.0f)
            fog_weight_[k] = pure_fog;
        else if (sn > settings_.inv_fog_start)
            fog_weight_[k] = plain_texel;
        else
            fog_weight_[k] = band_weight(settings_, tables_->distances[k]);
    }
    derived_stale_ = false;
}

void TunnelView::set_replica(unsigned n) { settings_.replica = n == 0 ? 1 : n; }

void TunnelView::set_fog_color(const Color& color) { settings_.fog_color = color; }

void TunnelView::set_rotation(const Vector2& r) {
    settings_.rot = r;
    Matrix3x3 m;
    m.set_rotation(Vector3(r));  // third angle 1: a fixed turn of 1 radian about z
    settings_.dir = Vector3(0, 0, 1).transformed(m);
    settings_.diry = Vector3(1, 0, 0).transformed(m);
    derived_stale_ = true;
}

void TunnelView::set_texture(const Image* img) {
    settings_.tex = img;
    derived_stale_ = true;
}

void TunnelView::set_shift(float s) {
    settings_.shift = s;
    derived_stale_ = true;
}

void TunnelView::set_fog_start(float d) {
    settings_.fog_start = (1.0f / settings_.fog_amp) * d;
    settings_.inv_fog_start = 1.0f / settings_.fog_start;
    derived_stale_ = true;
}

void TunnelView::set_fog_end(float d) {
    settings_.fog_end = (1.0f / settings_.fog_amp) * d;
    settings_.inv_fog_end = 1.0f / settings_.fog_end;
    derived_stale_ = true;
}

void TunnelView::set_fog_amp(float a) { settings_.fog_amp = a; }

uint32_t TunnelView::pixel(unsigned p) {
    derive();
    const View view{settings_.dir, settings_.diry, settings_.shift, settings_.fog_color.value, texels_,
                    tables_->vecs.data(), tables_->distances, fog_weight_.data()};
    return p < tunnel_pixels ? shade(view, p) : settings_.fog_color.value;
}

float TunnelView::sine(unsigned p) {
    derive();
    return p < tunnel_pixels ? tables_->sines[sine_index(tables_->vecs[p], settings_.dir)] : 0.0f;
}

void TunnelView::draw(Image& img) {
    // Up to 640 x 480 pixels are written: a smaller (or missing) target is left alone.
    if (!img.pixels || int64_t(img.width) * img.height < int64_t(tunnel_pixels)) return;
    derive();
    const View view{settings_.dir, settings_.diry, settings_.shift, settings_.fog_color.value, texels_,
                    tables_->vecs.data(), tables_->distances, fog_weight_.data()};
    uint32_t* out = img.pixels;
    const unsigned replica = settings_.replica;
    if (replica == 1) {
        if (view_valid_ && std::fabs(view.shift) < batch_max_shift) {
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

uint32_t TunnelView::reference_pixel(unsigned p) {
    build_tables();
    const TunnelSettings& settings = settings_;
    const uint32_t fog = settings.fog_color.value;
    // A view that cannot be drawn (non-finite axes, a shift too large for the texture
    // coordinates) is all fog; so is a pixel outside the frame.
    if (p >= tunnel_pixels || !finite(settings.dir) || !finite(settings.diry) ||
        !(std::fabs(settings.shift) < max_shift))
        return fog;
    const Vector3& view = tables_->vecs[p];
    const Vector3& dir = settings.dir;
    const Vector3& across = settings.diry;

    const float d = view.x * dir.x + view.y * dir.y + view.z * dir.z;
    const float scaled = std::fabs(1000.0f * d);
    const unsigned index = scaled < 1000.0f ? unsigned(scaled) : 1000;  // a ray along the axis: 1000
    const float sn = tables_->sines[index];
    if (sn < settings.inv_fog_end || sn == 0.0f) return fog;  // beyond the fog, or never at the wall

    const float t = 1.0f / sn;
    const float hx = view.x * t, hy = view.y * t, hz = view.z * t;
    const float u = hx * across.x + hy * across.y + hz * across.z;
    const float v = (hx * dir.x + hy * dir.y + hz * dir.z + settings.shift) * 0.5f;
    const uint32_t cu = uint32_t(int64_t(u * 255.0f)) & 0x1FF;
    const uint32_t cv = uint32_t(int64_t(v * 255.0f)) & 0x1FF;
    const uint32_t texel = usable_texture(settings.tex) ? settings.tex->pixels[cv * tunnel_tex_size + cu] : 0;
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

void TunnelView::draw_reference(Image& img) {
    if (!img.pixels || int64_t(img.width) * img.height < int64_t(tunnel_pixels)) return;
    // Every replica-th pixel, packed at the start of the frame.
    const unsigned replica = settings_.replica;
    size_t o = 0;
    for (uint64_t p = 0; p < tunnel_pixels; p += replica) img.pixels[o++] = reference_pixel(unsigned(p));
    if (replica < 2) return;
    // Then the first B bytes (B a multiple of 4) copied replica - 1 times behind themselves.
    const size_t block_bytes = (size_t(tunnel_pixels) * 4 / replica) & 0x1FFFFCu;
    const size_t block = block_bytes / 4;
    if (block == 0) return;  // more replicas than pixels: nothing to copy
    for (unsigned k = 1; k < replica; ++k)
        for (size_t i = 0; i < block; ++i) img.pixels[k * block + i] = img.pixels[i];
}
