// gl_light.cpp — the light, material and light-model setters.
#include "gl/gl_context.h"
#include "gl/shade.h"

namespace {

constexpr fixed kMaxShininess = 0x800000;  // 128.0

// The three argument forms meet here after converting their four values.
struct values4 {
    fixed v[4];
};

// fixed and int are the same C++ type, so the conversions are named rather than overloaded.
values4 from_floats(const float* p) {
    return {{float_to_fixed(p[0]), float_to_fixed(p[1]), float_to_fixed(p[2]), float_to_fixed(p[3])}};
}
values4 from_fixed(const fixed* p) { return {{p[0], p[1], p[2], p[3]}}; }
values4 from_ints(const int* p) {
    return {{int_to_fixed(p[0]), int_to_fixed(p[1]), int_to_fixed(p[2]), int_to_fixed(p[3])}};
}

bool valid_face(unsigned face) { return face >= GL_FRONT && face <= GL_FRONT_AND_BACK; }

void set_light(gl_state_t& state, unsigned light, unsigned pname, const values4& p) {
    vec4x_t& pos = state.light_pos[light - GL_LIGHT0];
    switch (pname) {
        case GL_POSITION:
            // Fixed in eye space now; w becomes the modelview's last row applied to the point.
            pos = vm_transform({p.v[0], p.v[1], p.v[2], 0}, &gl_modelview(state));
            if (p.v[3] == 0) vm_normalize(&pos);
            break;
        case GL_AMBIENT:
        case GL_DIFFUSE:
        case GL_SPECULAR:
        case GL_SPOT_DIRECTION:
        case GL_SPOT_EXPONENT:
        case GL_SPOT_CUTOFF:
        case GL_CONSTANT_ATTENUATION:
        case GL_LINEAR_ATTENUATION:
        case GL_QUADRATIC_ATTENUATION:
            break;  // lights are always white with intensity 1
        default: gl_record_error(state, GL_INVALID_ENUM); break;
    }
}

template <typename T>
void light_vector(unsigned light, unsigned pname, const T* p, values4 (*convert)(const T*)) {
    gl_state_t& state = gl_ctx().state;
    if (light < GL_LIGHT0 || light > GL_LIGHT3) {
        gl_record_error(state, GL_INVALID_ENUM);
        return;
    }
    if (gl_refuse_inside(state) || !p) return;
    set_light(state, light, pname, convert(p));
}

// Scalar light parameters (attenuation, spot) play no part; the light number is not examined.
void light_scalar(unsigned pname) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    // The cut-off alone is refused in the scalar forms.
    if (pname == GL_SPOT_DIRECTION || pname == GL_SPOT_EXPONENT ||
        (pname >= GL_CONSTANT_ATTENUATION && pname <= GL_QUADRATIC_ATTENUATION))
        return;
    gl_record_error(state, GL_INVALID_ENUM);
}

void set_shininess(GlContext& c, fixed s) {
    gl_state_t& state = c.state;
    gl_vertex_state_changed(c);
    if (s > kMaxShininess)
        gl_record_error(state, GL_INVALID_VALUE);
    else
        state.material.shininess = s;
}

void copy4(fixed* dst, const values4& p) {
    for (int i = 0; i < 4; ++i) dst[i] = p.v[i];
}

template <typename T>
void material_vector(unsigned face, unsigned pname, const T* p, values4 (*convert)(const T*)) {
    GlContext& c = gl_ctx();
    gl_state_t& state = c.state;
    if (!valid_face(face)) {
        gl_record_error(state, GL_INVALID_ENUM);
        return;
    }
    if (!p) return;
    const values4 v = convert(p);
    gl_vertex_state_changed(c);
    material_t& m = state.material;
    switch (pname) {
        case GL_AMBIENT: copy4(m.ambient, v); break;
        case GL_DIFFUSE: copy4(m.diffuse, v); break;
        case GL_AMBIENT_AND_DIFFUSE:
            copy4(m.ambient, v);
            copy4(m.diffuse, v);
            break;
        case GL_SPECULAR: copy4(m.specular, v); break;
        case GL_SHININESS: set_shininess(c, v.v[0]); break;
        case GL_EMISSION:
        case GL_COLOR_INDEXES: break;
        default: gl_record_error(state, GL_INVALID_ENUM); break;
    }
}

void material_scalar(unsigned face, unsigned pname, fixed v) {
    GlContext& c = gl_ctx();
    if (!valid_face(face) || pname != GL_SHININESS) {
        gl_record_error(c.state, GL_INVALID_ENUM);
        return;
    }
    set_shininess(c, v);
}

// The scalar part of every light-model form; ambient (vector forms only) is handled apart.
void light_model_value(gl_state_t& state, unsigned pname, int value) {
    switch (pname) {
        case GL_LIGHT_MODEL_LOCAL_VIEWER:
            if (value)
                state.flags |= 1u << kLocalViewerBit;
            else
                state.flags &= ~(1u << kLocalViewerBit);
            break;
        case GL_LIGHT_MODEL_TWO_SIDE: break;
        case GL_LIGHT_MODEL_COLOR_CONTROL:
            if (value != int(GL_SINGLE_COLOR) && value != int(GL_SEPARATE_SPECULAR_COLOR))
                gl_record_error(state, GL_INVALID_ENUM);
            break;
        default: gl_record_error(state, GL_INVALID_ENUM); break;
    }
}

}  // namespace

void gl_reset_lighting(gl_state_t& state) {
    state.light_pos[0] = {0, 0, -fixed_one, 0};  // directional, shining along -z
    material_t& m = state.material;
    for (int i = 0; i < 3; ++i) {  // the ambient and specular alphas are left as they were
        m.ambient[i] = 0;
        m.specular[i] = 0;
        m.diffuse[i] = fixed_half;
    }
    m.diffuse[3] = fixed_one;
    m.shininess = fixed_one;
    for (fixed& c : state.light_model_ambient) c = 0;
}

void glLightfv(unsigned light, unsigned pname, const float* p) { light_vector(light, pname, p, from_floats); }
void glLightxv(unsigned light, unsigned pname, const fixed* p) { light_vector(light, pname, p, from_fixed); }
void glLightiv(unsigned light, unsigned pname, const int* p) { light_vector(light, pname, p, from_ints); }
void glLightf(unsigned, unsigned pname, float) { light_scalar(pname); }
void glLightx(unsigned, unsigned pname, fixed) { light_scalar(pname); }
void glLighti(unsigned, unsigned pname, int) { light_scalar(pname); }

void glMaterialfv(unsigned face, unsigned pname, const float* p) { material_vector(face, pname, p, from_floats); }
void glMaterialxv(unsigned face, unsigned pname, const fixed* p) { material_vector(face, pname, p, from_fixed); }
void glMaterialiv(unsigned face, unsigned pname, const int* p) { material_vector(face, pname, p, from_ints); }
void fglPrepareShininess(float shininess) {
    GlContext& c = gl_ctx();
    // It may hand the slot of the material's table to this shininess, so the vertices' kept
    // lighting set-up, which points at that table, is stale too.
    gl_vertex_state_changed(c);
    gl_shade_fill_powers(c.powers, float_to_fixed(shininess));
}

void glMaterialf(unsigned face, unsigned pname, float v) { material_scalar(face, pname, float_to_fixed(v)); }
void glMaterialx(unsigned face, unsigned pname, fixed v) { material_scalar(face, pname, v); }
void glMateriali(unsigned face, unsigned pname, int v) { material_scalar(face, pname, int_to_fixed(v)); }

void glLightModelfv(unsigned pname, const float* p) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state) || !p) return;
    if (pname == GL_LIGHT_MODEL_AMBIENT) {
        for (int i = 0; i < 4; ++i) state.light_model_ambient[i] = float_to_fixed(p[i]);
        return;
    }
    light_model_value(state, pname, float_to_int(p[0]));
}

void glLightModeliv(unsigned pname, const int* p) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state) || !p) return;
    if (pname == GL_LIGHT_MODEL_AMBIENT) {
        // >> 15, not << 16: the largest integer maps to just under 1.0.
        for (int i = 0; i < 4; ++i) state.light_model_ambient[i] = p[i] >> 15;
        return;
    }
    light_model_value(state, pname, p[0]);
}

void glLightModelf(unsigned pname, float v) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    light_model_value(state, pname, float_to_int(v));  // 38 falls to the default: scalar forms reject it
}

void glLightModeli(unsigned pname, int v) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    light_model_value(state, pname, v);
}
