// shade.cpp — the lighting equation and its cache of specular powers.
#include "gl/shade.h"

#include <cmath>  // pow, isnan
#include <limits>
#include <new>  // std::bad_alloc from a cache table
#include <vector>

#include "gl/gl_context.h"
#include "gl/lanes.h"

namespace {

// pow(e / 65536, shininess / 65536) rounded to float, cached per shininess. e is a fixed dot
// product of unit vectors, so it almost always lies in 0..65536; the cache returns exactly
// what pow returns and only saves recomputing it for every pixel of a specular polygon.
constexpr int kPowerEntries = power_cache_t::kEntries;

float power_of(fixed e, fixed shininess) {
    return float(std::pow(e / 65536.0, shininess / 65536.0));
}

// The table of a shininess, the least recently used slot handed over when none has it.
float* power_table_for(power_cache_t& cache, fixed shininess) {
    ++cache.clock;
    power_cache_t::slot_t* victim = &cache.slots[0];
    for (power_cache_t::slot_t& slot : cache.slots) {
        if (!slot.table.empty() && slot.shininess == shininess) {
            slot.last_use = cache.clock;
            return slot.table.data();
        }
        if (slot.last_use < victim->last_use) victim = &slot;
    }
    try {
        victim->table.assign(kPowerEntries, std::numeric_limits<float>::quiet_NaN());
    } catch (const std::bad_alloc&) {
        victim->table.clear();
        return nullptr;  // evaluate pow every time instead
    }
    victim->shininess = shininess;
    victim->last_use = cache.clock;
    return victim->table.data();
}

float specular_power(const shade_setup_t& s, fixed e) {
    if (s.power_table && uint32_t(e) < uint32_t(kPowerEntries)) {
        float& entry = s.power_table[e];
        if (std::isnan(entry)) entry = power_of(e, s.shininess);
        return entry;
    }
    return power_of(e, s.shininess);
}

// One light's capped specular share of a channel: trunc(min(k·c, 1.0) × 65536). k is a power
// of a non-negative base (never NaN) and c > 0, so the capped product lies in 0..1 and the
// plain cast is defined.
fixed specular_share(float k, float channel) {
    float v = k * channel;
    if (v > 1.0f) v = 1.0f;
    return fixed(v * 65536.0f);
}

}  // namespace

void gl_shade_fill_powers(power_cache_t& powers, fixed shininess) {
    float* table = power_table_for(powers, shininess);
    if (!table) return;
    for (int e = 0; e < kPowerEntries; ++e)
        if (std::isnan(table[e])) table[e] = power_of(e, shininess);
}

void gl_shade_prepare(GlContext& c, shade_setup_t* s) {
    const gl_state_t& state = c.state;
    const material_t& m = state.material;
    s->lighting = gl_enabled(state, GL_LIGHTING);
    s->local_viewer = gl_enabled(state, kLocalViewerBit);
    for (int i = 0; i < 4; ++i) {
        s->ambient[i] = state.light_model_ambient[i];
        s->diffuse[i] = m.diffuse[i];
    }
    s->light_count = 0;
    for (int i = 0; i < 4; ++i) {
        if (!gl_enabled(state, GL_LIGHT0 + i)) continue;
        const vec4x_t& pos = state.light_pos[i];
        s->light_pos[s->light_count] = pos;
        s->positional[s->light_count] = pos.w != 0;
        s->light_dir[s->light_count] = vm_normalized({fixed_neg(pos.x), fixed_neg(pos.y), fixed_neg(pos.z), pos.w});
        ++s->light_count;
    }
    s->specular = m.specular[0] > 0 && m.specular[1] > 0 && m.specular[2] > 0;
    for (int i = 0; i < 3; ++i) s->specular_f[i] = float(m.specular[i]);
    s->shininess = m.shininess;
    s->power_table = s->lighting && s->specular && s->light_count ? power_table_for(c.powers, m.shininess) : nullptr;
    s->wide = c.fast.wide_lighting && lanes_available();
}

vec4x_t gl_shade_eval(const shade_setup_t& s, vec4x_t p, vec4x_t n) {
    vec4x_t c = {s.ambient[0], s.ambient[1], s.ambient[2], s.ambient[3]};
    if (!s.lighting) return c;
    vec4x_t v = {0, 0, fixed_one, 0};
    if (s.local_viewer) {
        v = vm_normalized(p);
        v = {fixed_neg(v.x), fixed_neg(v.y), fixed_neg(v.z), v.w};
    }
    for (int i = 0; i < s.light_count; ++i) {
        vec4x_t l = s.light_dir[i];
        if (s.positional[i]) l = vm_normalized(vm_sub(s.light_pos[i], p));
        fixed d = vm_dot(n, l);
        if (d < 0) d = 0;
        c.x = fixed_add(c.x, fixed_mul(s.diffuse[0], d));
        c.y = fixed_add(c.y, fixed_mul(s.diffuse[1], d));
        c.z = fixed_add(c.z, fixed_mul(s.diffuse[2], d));
        if (!s.specular) continue;
        vec4x_t h = vm_add(l, v);
        vm_normalize(&h);
        fixed e = vm_dot(n, h);
        if (e < 0) e = 0;
        // Folding 2^-16 into the channel is exact: a power-of-two scale of a float.
        const float k = specular_power(s, e) * (1.0f / 65536.0f);
        c.x = fixed_add(c.x, specular_share(k, s.specular_f[0]));
        c.y = fixed_add(c.y, specular_share(k, s.specular_f[1]));
        c.z = fixed_add(c.z, specular_share(k, s.specular_f[2]));
    }
    if (c.x > fixed_one) c.x = fixed_one;
    if (c.y > fixed_one) c.y = fixed_one;
    if (c.z > fixed_one) c.z = fixed_one;
    c.w = s.diffuse[3];
    return c;
}

#if defined(__SSE2__) && !defined(ZOLM_PLAIN_PATHS)

namespace {

// Low 32 bits of four 32-bit products (the same bits for signed and unsigned operands).
inline __m128i mul_low(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// fixed_mul on four lanes: arithmetic shifts, one wrapping product.
inline __m128i mul4(__m128i a, __m128i b) { return mul_low(_mm_srai_epi32(a, 8), _mm_srai_epi32(b, 8)); }

inline __m128i dot4(__m128i ax, __m128i ay, __m128i az, __m128i bx, __m128i by, __m128i bz) {
    return _mm_add_epi32(_mm_add_epi32(mul4(ax, bx), mul4(ay, by)), mul4(az, bz));
}

inline __m128i clamp_below_zero(__m128i v) { return _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_setzero_si128())); }

inline __m128i limit_to_one(__m128i v) {
    const __m128i one = _mm_set1_epi32(fixed_one);
    const __m128i above = _mm_cmpgt_epi32(v, one);
    return _mm_or_si128(_mm_and_si128(above, one), _mm_andnot_si128(above, v));
}

// specular_share on four lanes: the products are never NaN, so minps caps exactly as the
// scalar comparison does.
inline __m128i specular_share4(__m128 k, float channel) {
    const __m128 v = _mm_min_ps(_mm_mul_ps(k, _mm_set1_ps(channel)), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(65536.0f)));
}

inline __m128i lanes(fixed a, fixed b, fixed c, fixed d) { return _mm_setr_epi32(a, b, c, d); }

}  // namespace

void gl_shade_eval4(const shade_setup_t& s, const vec4x_t* p, const vec4x_t* n, vec4x_t* c) {
    if (!s.lighting) {
        for (int q = 0; q < 4; ++q) c[q] = {s.ambient[0], s.ambient[1], s.ambient[2], s.ambient[3]};
        return;
    }
    const __m128i px = lanes(p[0].x, p[1].x, p[2].x, p[3].x), py = lanes(p[0].y, p[1].y, p[2].y, p[3].y);
    const __m128i pz = lanes(p[0].z, p[1].z, p[2].z, p[3].z);
    const __m128i nx = lanes(n[0].x, n[1].x, n[2].x, n[3].x), ny = lanes(n[0].y, n[1].y, n[2].y, n[3].y);
    const __m128i nz = lanes(n[0].z, n[1].z, n[2].z, n[3].z);
    __m128i r = _mm_set1_epi32(s.ambient[0]), g = _mm_set1_epi32(s.ambient[1]), b = _mm_set1_epi32(s.ambient[2]);
    __m128i vx = _mm_setzero_si128(), vy = _mm_setzero_si128(), vz = _mm_set1_epi32(fixed_one);
    if (s.local_viewer) {
        vx = px, vy = py, vz = pz;
        vm_normalize4(vx, vy, vz);
        vx = _mm_sub_epi32(_mm_setzero_si128(), vx);
        vy = _mm_sub_epi32(_mm_setzero_si128(), vy);
        vz = _mm_sub_epi32(_mm_setzero_si128(), vz);
    }
    for (int i = 0; i < s.light_count; ++i) {
        __m128i lx, ly, lz;
        if (s.positional[i]) {
            lx = _mm_sub_epi32(_mm_set1_epi32(s.light_pos[i].x), px);
            ly = _mm_sub_epi32(_mm_set1_epi32(s.light_pos[i].y), py);
            lz = _mm_sub_epi32(_mm_set1_epi32(s.light_pos[i].z), pz);
            vm_normalize4(lx, ly, lz);
        } else {
            lx = _mm_set1_epi32(s.light_dir[i].x), ly = _mm_set1_epi32(s.light_dir[i].y);
            lz = _mm_set1_epi32(s.light_dir[i].z);
        }
        const __m128i d = clamp_below_zero(dot4(nx, ny, nz, lx, ly, lz));
        r = _mm_add_epi32(r, mul4(_mm_set1_epi32(s.diffuse[0]), d));
        g = _mm_add_epi32(g, mul4(_mm_set1_epi32(s.diffuse[1]), d));
        b = _mm_add_epi32(b, mul4(_mm_set1_epi32(s.diffuse[2]), d));
        if (!s.specular) continue;
        __m128i hx = _mm_add_epi32(lx, vx), hy = _mm_add_epi32(ly, vy), hz = _mm_add_epi32(lz, vz);
        vm_normalize4(hx, hy, hz);
        alignas(16) fixed e[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(e), clamp_below_zero(dot4(nx, ny, nz, hx, hy, hz)));
        const __m128 k = _mm_mul_ps(_mm_setr_ps(specular_power(s, e[0]), specular_power(s, e[1]),
                                                specular_power(s, e[2]), specular_power(s, e[3])),
                                    _mm_set1_ps(1.0f / 65536.0f));
        r = _mm_add_epi32(r, specular_share4(k, s.specular_f[0]));
        g = _mm_add_epi32(g, specular_share4(k, s.specular_f[1]));
        b = _mm_add_epi32(b, specular_share4(k, s.specular_f[2]));
    }
    alignas(16) fixed out[3][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out[0]), limit_to_one(r));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[1]), limit_to_one(g));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[2]), limit_to_one(b));
    for (int q = 0; q < 4; ++q) c[q] = {out[0][q], out[1][q], out[2][q], s.diffuse[3]};
}

#else

void gl_shade_eval4(const shade_setup_t& s, const vec4x_t* p, const vec4x_t* n, vec4x_t* c) {
    for (int q = 0; q < 4; ++q) c[q] = {s.ambient[0], s.ambient[1], s.ambient[2], s.ambient[3]};
    if (!s.lighting) return;
    // Component arrays, so that each normalisation runs four wide.
    fixed vx[4] = {0, 0, 0, 0}, vy[4] = {0, 0, 0, 0}, vz[4] = {fixed_one, fixed_one, fixed_one, fixed_one};
    if (s.local_viewer) {
        for (int q = 0; q < 4; ++q) vx[q] = p[q].x, vy[q] = p[q].y, vz[q] = p[q].z;
        vm_normalize4(vx, vy, vz);
        for (int q = 0; q < 4; ++q) vx[q] = fixed_neg(vx[q]), vy[q] = fixed_neg(vy[q]), vz[q] = fixed_neg(vz[q]);
    }
    for (int i = 0; i < s.light_count; ++i) {
        fixed lx[4], ly[4], lz[4];
        if (s.positional[i]) {
            const vec4x_t& pos = s.light_pos[i];
            for (int q = 0; q < 4; ++q)
                lx[q] = fixed_sub(pos.x, p[q].x), ly[q] = fixed_sub(pos.y, p[q].y), lz[q] = fixed_sub(pos.z, p[q].z);
            vm_normalize4(lx, ly, lz);
        } else {
            for (int q = 0; q < 4; ++q) lx[q] = s.light_dir[i].x, ly[q] = s.light_dir[i].y, lz[q] = s.light_dir[i].z;
        }
        for (int q = 0; q < 4; ++q) {
            fixed d = vm_dot3(n[q].x, n[q].y, n[q].z, lx[q], ly[q], lz[q]);
            if (d < 0) d = 0;
            c[q].x = fixed_add(c[q].x, fixed_mul(s.diffuse[0], d));
            c[q].y = fixed_add(c[q].y, fixed_mul(s.diffuse[1], d));
            c[q].z = fixed_add(c[q].z, fixed_mul(s.diffuse[2], d));
        }
        if (!s.specular) continue;
        fixed hx[4], hy[4], hz[4];
        for (int q = 0; q < 4; ++q)
            hx[q] = fixed_add(lx[q], vx[q]), hy[q] = fixed_add(ly[q], vy[q]), hz[q] = fixed_add(lz[q], vz[q]);
        vm_normalize4(hx, hy, hz);
        for (int q = 0; q < 4; ++q) {
            fixed e = vm_dot3(n[q].x, n[q].y, n[q].z, hx[q], hy[q], hz[q]);
            if (e < 0) e = 0;
            const float k = specular_power(s, e) * (1.0f / 65536.0f);
            c[q].x = fixed_add(c[q].x, specular_share(k, s.specular_f[0]));
            c[q].y = fixed_add(c[q].y, specular_share(k, s.specular_f[1]));
            c[q].z = fixed_add(c[q].z, specular_share(k, s.specular_f[2]));
        }
    }
    for (int q = 0; q < 4; ++q) {
        if (c[q].x > fixed_one) c[q].x = fixed_one;
        if (c[q].y > fixed_one) c[q].y = fixed_one;
        if (c[q].z > fixed_one) c[q].z = fixed_one;
        c[q].w = s.diffuse[3];
    }
}

#endif

// Eight points at a time. Without AVX2 (or in the plain build) this is two four-wide calls.
namespace {

void shade_eval8_by_fours(const shade_setup_t& s, const fixed (*p)[8], const fixed (*n)[8], bool normalise,
                          fixed (*out)[8]) {
    for (int half = 0; half < 8; half += 4) {
        vec4x_t pv[4], nv[4], c[4];
        fixed nx[4], ny[4], nz[4];
        for (int q = 0; q < 4; ++q) nx[q] = n[0][half + q], ny[q] = n[1][half + q], nz[q] = n[2][half + q];
        if (normalise) vm_normalize4(nx, ny, nz);
        for (int q = 0; q < 4; ++q) {
            pv[q] = {p[0][half + q], p[1][half + q], p[2][half + q], fixed_one};
            nv[q] = {nx[q], ny[q], nz[q], 0};
        }
        gl_shade_eval4(s, pv, nv, c);
        for (int q = 0; q < 4; ++q) {
            out[0][half + q] = c[q].x, out[1][half + q] = c[q].y;
            out[2][half + q] = c[q].z, out[3][half + q] = c[q].w;
        }
    }
}

#ifdef ZOLM_LANES_AVX2
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // 256-bit helpers with internal linkage only

// The eight-lane forms of the four-wide helpers: the same integer and correctly rounded
// single-precision steps in the same order, so every lane is bit-identical to gl_shade_eval.
// (_mm256_mullo_epi32 keeps the low 32 bits of the product, as the wrapping multiply does.)
ZOLM_AVX2 inline __m256i mul8(__m256i a, __m256i b) {
    return _mm256_mullo_epi32(_mm256_srai_epi32(a, 8), _mm256_srai_epi32(b, 8));
}
ZOLM_AVX2 inline __m256i dot8(__m256i ax, __m256i ay, __m256i az, __m256i bx, __m256i by, __m256i bz) {
    return _mm256_add_epi32(_mm256_add_epi32(mul8(ax, bx), mul8(ay, by)), mul8(az, bz));
}
ZOLM_AVX2 inline __m256i clamp_below_zero8(__m256i v) {
    return _mm256_and_si256(v, _mm256_cmpgt_epi32(v, _mm256_setzero_si256()));
}
ZOLM_AVX2 inline __m256i load8(const fixed* v) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)); }
ZOLM_AVX2 inline void store8(fixed* to, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v); }
ZOLM_AVX2 inline __m256i scale_or_keep8(__m256 f, __m256 inv, __m256i original, __m256i keep) {
    const __m256i scaled = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(f, inv), _mm256_set1_ps(65536.0f)));
    return _mm256_blendv_epi8(original, scaled, keep);
}
// vm_normalize3 per lane: zero vectors stay as they are.
ZOLM_AVX2 inline void normalize8(__m256i& x, __m256i& y, __m256i& z) {
    const __m256 to_float = _mm256_set1_ps(1.0f / 65536.0f);
    const __m256 fx = _mm256_mul_ps(_mm256_cvtepi32_ps(x), to_float);
    const __m256 fy = _mm256_mul_ps(_mm256_cvtepi32_ps(y), to_float);
    const __m256 fz = _mm256_mul_ps(_mm256_cvtepi32_ps(z), to_float);
    const __m256 len = _mm256_sqrt_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(fx, fx), _mm256_mul_ps(fy, fy)), _mm256_mul_ps(fz, fz)));
    const __m256i keep = _mm256_castps_si256(_mm256_cmp_ps(len, _mm256_setzero_ps(), _CMP_GT_OQ));
    const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), len);
    x = scale_or_keep8(fx, inv, x, keep);
    y = scale_or_keep8(fy, inv, y, keep);
    z = scale_or_keep8(fz, inv, z, keep);
}
// specular_share per lane: k is never NaN, so the minimum caps as the comparison does.
ZOLM_AVX2 inline __m256i specular_share8(__m256 k, float channel) {
    const __m256 v = _mm256_min_ps(_mm256_mul_ps(k, _mm256_set1_ps(channel)), _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(65536.0f)));
}
// specular_power per lane: cached entries gathered at once; lanes outside the table or not
// computed yet (NaN) go through specular_power, which fills the entry.
ZOLM_AVX2 inline __m256 specular_power8(const shade_setup_t& s, __m256i e) {
    if (s.power_table) {
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(kPowerEntries), e);  // e ≥ 0 here
        if (_mm256_movemask_epi8(inside) == -1) {
            const __m256 k = _mm256_i32gather_ps(s.power_table, e, 4);
            if (_mm256_movemask_ps(_mm256_cmp_ps(k, k, _CMP_UNORD_Q)) == 0) return k;
        }
    }
    alignas(32) fixed lanes[8];
    alignas(32) float k[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), e);
    for (int q = 0; q < 8; ++q) k[q] = specular_power(s, lanes[q]);
    return _mm256_load_ps(k);
}

ZOLM_AVX2 void shade_eval8_wide(const shade_setup_t& s, const fixed (*p)[8], const fixed (*n)[8], bool normalise,
                                fixed (*out)[8]) {
    if (!s.lighting) {
        for (int c = 0; c < 4; ++c) store8(out[c], _mm256_set1_epi32(s.ambient[c]));
        return;
    }
    const __m256i px = load8(p[0]), py = load8(p[1]), pz = load8(p[2]);
    __m256i nx = load8(n[0]), ny = load8(n[1]), nz = load8(n[2]);
    if (normalise) normalize8(nx, ny, nz);
    __m256i r = _mm256_set1_epi32(s.ambient[0]), g = _mm256_set1_epi32(s.ambient[1]);
    __m256i b = _mm256_set1_epi32(s.ambient[2]);
    __m256i vx = _mm256_setzero_si256(), vy = _mm256_setzero_si256(), vz = _mm256_set1_epi32(fixed_one);
    if (s.local_viewer) {
        vx = px, vy = py, vz = pz;
        normalize8(vx, vy, vz);
        vx = _mm256_sub_epi32(_mm256_setzero_si256(), vx);
        vy = _mm256_sub_epi32(_mm256_setzero_si256(), vy);
        vz = _mm256_sub_epi32(_mm256_setzero_si256(), vz);
    }
    for (int i = 0; i < s.light_count; ++i) {
        __m256i lx, ly, lz;
        if (s.positional[i]) {
            lx = _mm256_sub_epi32(_mm256_set1_epi32(s.light_pos[i].x), px);
            ly = _mm256_sub_epi32(_mm256_set1_epi32(s.light_pos[i].y), py);
            lz = _mm256_sub_epi32(_mm256_set1_epi32(s.light_pos[i].z), pz);
            normalize8(lx, ly, lz);
        } else {
            lx = _mm256_set1_epi32(s.light_dir[i].x), ly = _mm256_set1_epi32(s.light_dir[i].y);
            lz = _mm256_set1_epi32(s.light_dir[i].z);
        }
        const __m256i d = clamp_below_zero8(dot8(nx, ny, nz, lx, ly, lz));
        r = _mm256_add_epi32(r, mul8(_mm256_set1_epi32(s.diffuse[0]), d));
        g = _mm256_add_epi32(g, mul8(_mm256_set1_epi32(s.diffuse[1]), d));
        b = _mm256_add_epi32(b, mul8(_mm256_set1_epi32(s.diffuse[2]), d));
        if (!s.specular) continue;
        __m256i hx = _mm256_add_epi32(lx, vx), hy = _mm256_add_epi32(ly, vy), hz = _mm256_add_epi32(lz, vz);
        normalize8(hx, hy, hz);
        const __m256i e = clamp_below_zero8(dot8(nx, ny, nz, hx, hy, hz));
        // Folding 2^-16 into the power is exact, as in gl_shade_eval.
        const __m256 k = _mm256_mul_ps(specular_power8(s, e), _mm256_set1_ps(1.0f / 65536.0f));
        r = _mm256_add_epi32(r, specular_share8(k, s.specular_f[0]));
        g = _mm256_add_epi32(g, specular_share8(k, s.specular_f[1]));
        b = _mm256_add_epi32(b, specular_share8(k, s.specular_f[2]));
    }
    const __m256i one = _mm256_set1_epi32(fixed_one);  // the cap at 1.0: a signed minimum
    store8(out[0], _mm256_min_epi32(r, one));
    store8(out[1], _mm256_min_epi32(g, one));
    store8(out[2], _mm256_min_epi32(b, one));
    store8(out[3], _mm256_set1_epi32(s.diffuse[3]));
}

#pragma GCC diagnostic pop
#else
void shade_eval8_wide(const shade_setup_t& s, const fixed (*p)[8], const fixed (*n)[8], bool normalise,
                      fixed (*out)[8]) {
    shade_eval8_by_fours(s, p, n, normalise, out);
}
#endif

}  // namespace

void gl_shade_eval8(const shade_setup_t& s, const fixed (*p)[8], const fixed (*n)[8], bool normalise,
                    fixed (*out)[8]) {
    if (s.wide)
        shade_eval8_wide(s, p, n, normalise, out);
    else
        shade_eval8_by_fours(s, p, n, normalise, out);
}

vec4x_t gl_shade(vec4x_t p, vec4x_t n) {
    shade_setup_t s;
    gl_shade_prepare(gl_ctx(), &s);
    return gl_shade_eval(s, p, n);
}

void gl_phong_shade(fixed nx, fixed ny, fixed nz, fixed ex, fixed ey, fixed ez, fixed* r,
                    fixed* g, fixed* b, fixed* a) {
    vec4x_t n = {nx, ny, nz, 0};
    vm_normalize(&n);
    const vec4x_t c = gl_shade({ex, ey, ez, fixed_one}, n);
    *r = c.x;
    *g = c.y;
    *b = c.z;
    *a = c.w;
}
