// shade.h — the lighting equation, per vertex (gl_shade) and per pixel (gl_phong_shade).
//
// Lights are white points or directions with intensity 1; the material gives a diffuse and a
// specular colour and a shininess; the light-model ambient is the only ambient term.
// gl_shade_prepare snapshots a context's lighting state once so that the rasterizer's
// per-pixel loop does not re-read flags; gl_shade_eval then gives the same result as
// gl_shade. The specular power cache belongs to the context.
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
    bool wide;           // gl_shade_eval8 runs eight lanes at once (the context's fast paths)
};

// Fills the whole specular power table of a shininess at once (it is otherwise filled entry
// by entry as pixels need them).
void gl_shade_fill_powers(power_cache_t& powers, fixed shininess);

// Reads the lighting state of context c.
void gl_shade_prepare(GlContext& c, shade_setup_t* setup);
// The lit colour (r, g, b, a) of eye-space point p (w = 1.0) with normal n.
vec4x_t gl_shade_eval(const shade_setup_t& setup, vec4x_t p, vec4x_t n);

// gl_shade_eval on four points at once (the per-pixel path): the same result per lane.
void gl_shade_eval4(const shade_setup_t& setup, const vec4x_t* p, const vec4x_t* n, vec4x_t* out);

// Eight points given as component rows p[0..2][lane] (w = 1.0) with normals n[0..2][lane],
// normalised first when `normalise`; out[0..3][lane] gets r, g, b, a, each lane exactly as
// gl_shade_eval gives it. Runs eight lanes at once when setup.wide.
void gl_shade_eval8(const shade_setup_t& setup, const fixed (*p)[8], const fixed (*n)[8], bool normalise,
                    fixed (*out)[8]);

// gl_shade_eval with the current context's lighting.
vec4x_t gl_shade(vec4x_t p, vec4x_t n);
// Normalises n, then shades the point (ex, ey, ez) with the current context's lighting.
void gl_phong_shade(fixed nx, fixed ny, fixed nz, fixed ex, fixed ey, fixed ez, fixed* r,
                    fixed* g, fixed* b, fixed* a);
