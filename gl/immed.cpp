// immed.cpp — glBegin / glEnd and the per-vertex pipeline: transform, sphere-map
// generation, per-vertex lighting, perspective divide and window mapping.
#include <algorithm>
#include <cmath>  // std::sqrt for the sphere-map length

#include "gl/gl_context.h"
#include "gl/gl_rasterizer.h"
#include "gl/shade.h"

namespace {

// Vertices per primitive, indexed by kind − GL_POINTS; −1 marks an open-ended kind.
constexpr int prim_vertices[10] = {1, 2, -1, -1, 3, -1, -1, 4, -1, -1};

// Sphere-map coordinates from an eye-space normal, with the eye direction fixed at −z.
void sphere_map(fixed nx, fixed ny, fixed nz, fixed* s, fixed* t) {
    const fixed d = vm_dot3(nx, ny, nz, 0, 0, -fixed_one);
    // r = u − 2·d·n in the multiply's 8.8 form: 2n stands for 2·(n >> 8).
    const int32_t d8 = d >> 8;
    const fixed rx = fixed(0u - uint32_t(2 * (nx >> 8)) * uint32_t(d8));
    const fixed ry = fixed(0u - uint32_t(2 * (ny >> 8)) * uint32_t(d8));
    const fixed rz = fixed(uint32_t(-fixed_one) - uint32_t(2 * (nz >> 8)) * uint32_t(d8));
    const float fx = fixed_to_float(rx), fy = fixed_to_float(ry);
    const float fz = fixed_to_float(fixed_add(rz, fixed_one));
    // m = 2·|r + (0, 0, 1)|, its lowest 8 bits cleared before the doubling.
    const fixed length = float_to_fixed(std::sqrt(fx * fx + fy * fy + fz * fz));
    const fixed m = fixed(uint32_t(length & ~0xFF) * 2u);
    if (m != 0) {
        const fixed_divider by_m(m);
        *s = fixed_add(by_m(rx), fixed_half);
        *t = fixed_add(by_m(ry), fixed_half);
    } else {
        *s = fixed_add(rx, fixed_half);
        *t = fixed_add(ry, fixed_half);
    }
}

// The generated s or t of a vertex: only the sphere map produces anything but 0.
void generate_coordinates(const gl_state_t& state, vertex_t& v) {
    const bool gen_s = gl_enabled(state, GL_TEXTURE_GEN_S), gen_t = gl_enabled(state, GL_TEXTURE_GEN_T);
    if (!gen_s && !gen_t) return;
    fixed s = 0, t = 0;
    if (state.texgen_mode[0] == GL_SPHERE_MAP || state.texgen_mode[1] == GL_SPHERE_MAP)
        sphere_map(v.nx, v.ny, v.nz, &s, &t);
    if (gen_s) v.s = state.texgen_mode[0] == GL_SPHERE_MAP ? s : 0;
    if (gen_t) v.t = state.texgen_mode[1] == GL_SPHERE_MAP ? t : 0;
}

void draw_complete_primitive(GlContext& c) {
    const gl_state_t& state = c.state;
    switch (state.prim_kind) {
        case GL_POINTS: gl_draw_point(c, &state.vbuf[0]); break;
        case GL_LINES: gl_draw_line(c, &state.vbuf[0]); break;
        case GL_TRIANGLES: gl_draw_polygon(c, state.vbuf, 3); break;
        case GL_QUADS: gl_draw_polygon(c, state.vbuf, 4); break;
        default: break;
    }
}

}  // namespace

void glBegin(unsigned kind) {
    GlContext& c = gl_ctx();
    gl_state_t& state = c.state;
    if (kind < GL_POINTS || kind > GL_POLYGON) {
        gl_record_error(state, GL_INVALID_ENUM);
        return;
    }
    if (gl_refuse_inside(state)) return;
    state.prim_kind = kind;
    state.vcount = 0;
    state.prim_verts = prim_vertices[kind - GL_POINTS];
    gl_vertex_state_changed(c);
    if (!state.combined_valid) {
        vm_mult_matrix(&state.combined, &state.stacks[1][state.stack_depth[1] - 1], &gl_modelview(state));
        state.combined_valid = true;
    }
    state.inside = true;
}

void glEnd() {
    GlContext& c = gl_ctx();
    gl_state_t& state = c.state;
    if (!state.inside) {
        gl_record_error(state, GL_INVALID_OPERATION);
        return;
    }
    const int count = state.vcount;
    const vertex_t* v = state.vbuf;
    if (count > 0) {
        switch (state.prim_kind) {
            case GL_LINE_LOOP:
                gl_draw_line(c, &v[count - 1]);  // the closing segment; lines draw nothing
                [[fallthrough]];
            case GL_LINE_STRIP:
                for (int i = 0; i + 1 < count; ++i) gl_draw_line(c, &v[i]);
                break;
            case GL_POLYGON: gl_draw_polygon(c, v, count); break;
            default: break;  // an unfinished fixed-size primitive is dropped
        }
    }
    state.vcount = 0;
    state.inside = false;
}

void glColor4x(fixed r, fixed g, fixed b, fixed a) {
    gl_state_t& state = gl_ctx().state;
    state.color[0] = r;
    state.color[1] = g;
    state.color[2] = b;
    state.color[3] = a;
}

void glTexCoord3x(fixed s, fixed t, fixed r) {
    gl_state_t& state = gl_ctx().state;
    state.tex_s = s;
    state.tex_t = t;
    state.tex_r = r;  // stored, never used
}

void glNormal3x(fixed nx, fixed ny, fixed nz) {
    gl_state_t& state = gl_ctx().state;
    // The modelview itself, not its inverse transpose: a non-uniform scale skews normals.
    const fixed* m = gl_modelview(state).m;
    fixed x = vm_dot3(m[0], m[1], m[2], nx, ny, nz);
    fixed y = vm_dot3(m[4], m[5], m[6], nx, ny, nz);
    fixed z = vm_dot3(m[8], m[9], m[10], nx, ny, nz);
    if (gl_enabled(state, GL_NORMALIZE)) vm_normalize3(x, y, z);
    state.normal[0] = x;
    state.normal[1] = y;
    state.normal[2] = z;
}

namespace {

// The vertex record glVertex3x makes is a pure function of its position, the current colour,
// normal and texture coordinates, and state that cannot change between glBegin and glEnd
// except the material (every other setter is refused there). So a vertex sent again with the
// same inputs in the same epoch (see vertex_epoch) gets the same record: meshes send each
// corner several times, and the record is taken from the context's small cache instead.
void cache_inputs_of(const gl_state_t& state, fixed x, fixed y, fixed z, fixed* in) {
    in[0] = x, in[1] = y, in[2] = z;
    for (int i = 0; i < 4; ++i) in[3 + i] = state.color[i];
    for (int i = 0; i < 3; ++i) in[7 + i] = state.normal[i];
    in[10] = state.tex_s, in[11] = state.tex_t;
}

uint32_t cache_slot_of(const fixed* in) {
    const uint32_t h = uint32_t(in[0]) * 0x9E3779B1u ^ uint32_t(in[1]) * 0x85EBCA77u ^ uint32_t(in[2]) * 0xC2B2AE3Du ^
                       uint32_t(in[7]) * 0x27D4EB2Fu;
    return (h ^ h >> 16) % vertex_cache_t::kEntries;
}

// The lighting set-up of per-vertex lighting, read once per epoch instead of per vertex: the
// state it snapshots (flags, lights, light model, material) cannot change within an epoch.
// Its specular power table stays the one for this material's shininess: a slot is only
// handed to another shininess by a set-up for that shininess, which needs a material change.
const shade_setup_t& vertex_shade_setup(GlContext& c) {
    vertex_shade_t& vs = c.vertex_shade;
    if (!gl_shortcuts_on(c)) {
        gl_shade_prepare(c, &vs.setup);
        vs.filled = false;
    } else if (!vs.filled || vs.epoch != c.state.vertex_epoch) {
        gl_shade_prepare(c, &vs.setup);
        vs.filled = true, vs.epoch = c.state.vertex_epoch;
    }
    return vs.setup;
}

// Transform, texture-coordinate generation, per-vertex lighting and window mapping of one
// vertex into v; false for a point behind the eye, which is neither drawn nor counted.
bool make_vertex(GlContext& c, fixed x, fixed y, fixed z, vertex_t& v);

}  // namespace

void gl_vertex_state_changed(GlContext& c) {
    if (++c.state.vertex_epoch == 0) {  // no entry survives a wrap
        c.vertex_cache = vertex_cache_t{};
        c.vertex_shade.filled = false;
    }
}

void glVertex3x(fixed x, fixed y, fixed z) {
    GlContext& c = gl_ctx();
    gl_state_t& state = c.state;
    if (!state.inside) return;
    const bool open_ended = state.prim_verts < 0;
    if (open_ended && state.vcount >= kVertexBufferSize) return;  // buffer full: dropped

    vertex_t& v = state.vbuf[state.vcount];
    if (gl_shortcuts_on(c) && state.prim_kind != GL_POINTS) {
        fixed in[vertex_cache_t::kInputs];
        cache_inputs_of(state, x, y, z, in);
        vertex_cache_t::entry_t& e = c.vertex_cache.entries[cache_slot_of(in)];
        if (e.filled && e.epoch == state.vertex_epoch && std::equal(in, in + vertex_cache_t::kInputs, e.inputs)) {
            v = e.out;
        } else {
            make_vertex(c, x, y, z, v);  // never false outside points
            e.filled = true, e.epoch = state.vertex_epoch, e.out = v;
            std::copy(in, in + vertex_cache_t::kInputs, e.inputs);
        }
    } else if (!make_vertex(c, x, y, z, v)) {
        return;
    }

    // (count + 1) modulo the vertices per primitive, for fixed-size kinds.
    const int next = state.vcount + 1;
    state.vcount = open_ended || next < state.prim_verts ? next : 0;
    if (state.vcount == 0) draw_complete_primitive(c);
}

namespace {

bool make_vertex(GlContext& c, fixed x, fixed y, fixed z, vertex_t& v) {
    const gl_state_t& state = c.state;
    v.r = state.color[0];
    v.g = state.color[1];
    v.b = state.color[2];
    v.a = state.color[3];
    v.nx = state.normal[0];
    v.ny = state.normal[1];
    v.nz = state.normal[2];

    const fixed* mv = gl_modelview(state).m;
    v.ex = vm_row(mv, x, y, z);
    v.ey = vm_row(mv + 4, x, y, z);
    v.ez = vm_row(mv + 8, x, y, z);

    // Clip coordinates first: the perspective reciprocal then overlaps the work below.
    const fixed* m = state.combined.m;
    fixed cx = vm_row(m, x, y, z), cy = vm_row(m + 4, x, y, z), cz = vm_row(m + 8, x, y, z);
    const fixed cw = vm_row(m + 12, x, y, z);
    if (state.prim_kind == GL_POINTS && cz < 0) return false;  // neither drawn nor counted
    if (cw != 0) {
        const fixed_divider by_w(cw);
        cx = by_w(cx);
        cy = by_w(cy);
        cz = by_w(cz);
    }
    // Half the buffer size in fixed, the size read as a 16-bit signed value.
    const fixed half_w = fixed(uint32_t(int16_t(state.framebuffer.width)) * 0x8000u);
    const fixed half_h = fixed(uint32_t(int16_t(state.framebuffer.height)) * 0x8000u);
    v.x = fixed_mul(half_w, fixed_add(cx, fixed_one));
    v.y = fixed_mul(half_h, fixed_sub(fixed_one, cy));
    v.z = cz;

    v.s = state.tex_s;
    v.t = state.tex_t;
    generate_coordinates(state, v);

    if (gl_enabled(state, GL_LIGHTING) && !gl_enabled(state, GL_PHONG)) {
        const vec4x_t lit = gl_shade_eval(vertex_shade_setup(c), {v.ex, v.ey, v.ez, fixed_one}, {v.nx, v.ny, v.nz, 0});
        v.r = lit.x;
        v.g = lit.y;
        v.b = lit.z;
        v.a = lit.w;
    }
    return true;
}

}  // namespace

void glTexGeni(unsigned coord, unsigned pname, int mode) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    const bool valid_coord = coord >= GL_S && coord <= GL_Q;
    const bool valid_mode = mode == int(GL_OBJECT_LINEAR) || mode == int(GL_EYE_LINEAR) || mode == int(GL_SPHERE_MAP);
    if (!valid_coord || pname != GL_TEXTURE_GEN_MODE || !valid_mode ||
        (mode == int(GL_SPHERE_MAP) && coord > GL_T)) {
        gl_record_error(state, GL_INVALID_ENUM);
        return;
    }
    state.texgen_mode[coord - GL_S] = unsigned(mode);
}
