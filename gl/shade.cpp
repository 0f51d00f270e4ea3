// shade.cpp — the lighting equation and its cache of specular powers.
#include "gl/shade.h"

#include <cmath>  // pow, isnan
#include <limits>
#include <new>  // std::bad_alloc from a cache table
#include <vector>

#include "gl/gl_context.h"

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

// One light's capped specular share of a channel: trunc(min(k·c, 1.0) × 65536). k is a power
// of a non-negative base (never NaN) and c > 0, so the capped product lies in 0..1 and the
// plain cast is defined.
fixed specular_share(float k, float channel) {
    float v = k * channel;
    if (v > 1.0f) v = 1.0f;
    return fixed(v * 65536.0f);
}

}  // namespace

float gl_shade_power(const shade_setup_t& s, fixed e) {
    if (s.power_table && uint32_t(e) < uint32_t(kPowerEntries)) {
        float& entry = s.power_table[e];
        if (std::isnan(entry)) entry = power_of(e, s.shininess);
        return entry;
    }
    return power_of(e, s.shininess);
}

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
        const float k = gl_shade_power(s, e) * (1.0f / 65536.0f);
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
