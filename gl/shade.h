// shade.h — the lighting equation, per vertex (gl_shade) and per pixel (gl_phong_shade).
//
// Lights are white points or directions with intensity 1; the material gives a diffuse and a
// specular colour and a shininess; the light-model ambient is the only ambient term.
// gl_shade_prepare snapshots a context's lighting state once so that the rasterizer's
// per-pixel loop does not re-read flags; gl_shade_eval then gives the same result as
// gl_shade. The specular power cache belongs to the context. The lane sets' form of
// gl_shade_eval is in lane_paths.h.
#pragma once

#include <vector>

#include "gl/vmath.h"

struct GlContext;

// pow(e / 65536, shininess / 65536) for e = 0..65536, as floats, for the last few shininess
// values a context lit with (see shade.cpp).
struct power_cache_t {
    static constexpr int kEntries = 65537;
    static constexpr int kSlots = 4;
    struct slot_t {
        fixed shininess = 0;
        std::vector<float> table;  // NaN marks an entry not computed yet
        unsigned last_use = 0;
    };
    slot_t slots[kSlots];
    unsigned clock = 0;
};

struct shade_setup_t {
    bool lighting;
    bool local_viewer;
    bool specular;  // all three specular channels above 0
    int light_count;
    vec4x_t light_pos[4];  // enabled lights only, in light order
    vec4x_t light_dir[4];  // directional lights: −position, normalised once here
    bool positional[4];
    fixed ambient[4];
    fixed diffuse[4];
    float specular_f[3];  // the specular channels as floats
    fixed shininess;
    float* power_table;  // cached powers of e / 65536 for e = 0..65536, or null
};

// Fills the whole specular power table of a shininess at once (it is otherwise filled entry
// by entry as pixels need them).
void gl_shade_fill_powers(power_cache_t& powers, fixed shininess);

// Reads the lighting state of context c.
void gl_shade_prepare(GlContext& c, shade_setup_t* setup);
// The lit colour (r, g, b, a) of eye-space point p (w = 1.0) with normal n.
vec4x_t gl_shade_eval(const shade_setup_t& setup, vec4x_t p, vec4x_t n);

// pow(e / 65536, shininess / 65536) as gl_shade_eval takes it: from the set-up's cache of
// powers (filling the entry when it is not computed yet) for e in 0..65536, else computed.
float gl_shade_power(const shade_setup_t& setup, fixed e);

// gl_shade_eval with the current context's lighting.
vec4x_t gl_shade(vec4x_t p, vec4x_t n);
// Normalises n, then shades the point (ex, ey, ez) with the current context's lighting.
void gl_phong_shade(fixed nx, fixed ny, fixed nz, fixed ex, fixed ey, fixed ez, fixed* r,
                    fixed* g, fixed* b, fixed* a);
