// gl.cpp — contexts (the built-in one, fresh ones, the current one and its fast paths),
// buffers, clearing, capability switches and errors.
#include <algorithm>
#include <new>  // std::bad_alloc from the buffer and context allocations

#include "gl/gl_context.h"
#include "gl/gl_rasterizer.h"

namespace {

// Current until another is made so: zero, as at program start, with every fast path asked for.
GlContext builtin_context{};

void release_buffers(GlContext& c) {
    gl_state_t& state = c.state;
    state.color_store = std::vector<uint32_t>();
    state.depth_store = std::vector<fixed>();
    state.framebuffer.color = nullptr;
    state.framebuffer.depth = nullptr;
    gl_rasterizer_setup(c.raster, state.framebuffer);
}

// What fglCreateContext sets; everything else in c stays as it is.
void set_defaults(GlContext& c) {
    gl_state_t& state = c.state;
    state.inside = false;
    state.error = GL_NO_ERROR;
    state.flags = kDefaultFlags;
    gl_reset_matrices(state);
    gl_reset_textures(state);
    gl_reset_lighting(state);
    state.blend_src = GL_ONE;
    state.blend_dst = GL_ZERO;
    state.prim_kind = GL_TRIANGLES;
    state.vcount = 0;
    state.prim_verts = 3;
    state.color[0] = state.color[1] = state.color[2] = 0;
    state.color[3] = fixed_one;
    state.normal[0] = state.normal[1] = state.normal[2] = 0;
    state.tex_s = state.tex_t = 0;
    release_buffers(c);
}

fixed clamp_unit(fixed v) { return std::clamp(v, fixed(0), fixed_one); }

float clamp_unit(float v) {
    // Written so that NaN ends at 0 rather than passing through.
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

}  // namespace

GlContext* gl_current_context = &builtin_context;

void GlContextDeleter::operator()(GlContext* context) const {
    if (gl_current_context == context) gl_current_context = &builtin_context;
    std::default_delete<GlContext>()(context);
}

GlContextPtr fglNewContext() {
    GlContextPtr context;
    try {
        context.reset(std::make_unique<GlContext>().release());  // zero but for the fast paths
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    set_defaults(*context);
    return context;
}

void fglMakeCurrent(GlContext* context) { gl_current_context = context ? context : &builtin_context; }

GlContext* fglCurrentContext() { return gl_current_context; }

GlFastPaths gl_set_fast_paths(GlFastPaths wanted) {
    GlContext& c = gl_ctx();
    c.fast = wanted;
    return gl_fast_paths_in_effect(c);
}

void fglCreateContext() { set_defaults(gl_ctx()); }

void fglDestroyContext() { release_buffers(gl_ctx()); }

uint32_t* fglGetFrameBuffer() { return gl_ctx().state.framebuffer.color; }

void glViewport(int /*x*/, int /*y*/, int width, int height) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    if (width < 0 || height < 0 || width > kMaxViewportSide || height > kMaxViewportSide) {
        gl_record_error(state, GL_INVALID_VALUE);
        return;
    }
    GlContext& c = gl_ctx();
    release_buffers(c);
    state.framebuffer.width = width;
    state.framebuffer.height = height;
    const size_t count = size_t(width) * size_t(height);
    if (count == 0) return;  // nothing to draw into; the buffers stay absent
    try {
        state.color_store.resize(count);
        state.depth_store.resize(count);
    } catch (const std::bad_alloc&) {
        release_buffers(c);
        return;
    }
    state.framebuffer.color = state.color_store.data();
    state.framebuffer.depth = state.depth_store.data();
    if (gl_rasterizer_setup(c.raster, state.framebuffer) != 0) release_buffers(c);
}

void glClearColor(float r, float g, float b, float a) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    const float c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) state.clear_color[i] = float_to_fixed(clamp_unit(c[i]));
}

void glClearColorx(fixed r, fixed g, fixed b, fixed a) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    const fixed c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) state.clear_color[i] = clamp_unit(c[i]);
}

void glClearDepth(double d) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    const double clamped = d > 0.0 ? (d < 1.0 ? d : 1.0) : 0.0;  // NaN ends at 0
    state.clear_depth = double_to_fixed(clamped);
}

void glClearDepthx(fixed d) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    state.clear_depth = clamp_unit(d);
}

void glClear(unsigned mask) {
    gl_state_t& state = gl_ctx().state;
    constexpr unsigned kValidBits =
        GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;  // 0x12F
    if (mask & ~kValidBits) {
        gl_record_error(state, GL_INVALID_VALUE);
        return;
    }
    if (gl_refuse_inside(state)) return;
    const framebuffer_t& fb = state.framebuffer;
    if (!fb.color || !fb.depth) return;
    const size_t count = size_t(fb.width) * size_t(fb.height);
    // Bitwise tests: the colour and depth bits share bits, so either alone clears both buffers.
    if (mask & GL_COLOR_BUFFER_BIT) {
        uint32_t channel[4];
        for (int i = 0; i < 4; ++i) channel[i] = uint32_t(fixed_to_int(fixed_mul(state.clear_color[i], fixed_255)));
        const uint32_t pixel = channel[3] << 24 | channel[0] << 16 | channel[1] << 8 | channel[2];
        std::fill_n(fb.color, count, pixel);
    }
    if (mask & GL_DEPTH_BUFFER_BIT) std::fill_n(fb.depth, count, state.clear_depth);
}

void glEnable(unsigned cap) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    state.flags |= 1u << (cap % 32);
}

void glDisable(unsigned cap) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    state.flags &= ~(1u << (cap % 32));
}

int glIsEnabled(unsigned cap) {
    gl_state_t& state = gl_ctx().state;
    if (cap > 24) {
        gl_record_error(state, GL_INVALID_ENUM);
        return 0;
    }
    return gl_enabled(state, cap) ? 1 : 0;
}

void glShadeModel(unsigned mode) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    switch (mode) {
        case GL_SMOOTH: state.flags |= 1u << GL_SMOOTH; break;
        case GL_PHONG: state.flags |= 1u << GL_PHONG; break;
        // Leaves GL_PHONG as it is: per-pixel lighting is switched off only by glDisable.
        case GL_FLAT: state.flags &= ~(1u << GL_SMOOTH); break;
        default: gl_record_error(state, GL_INVALID_ENUM); break;
    }
}

void glBlendFunc(unsigned src, unsigned dst) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    const auto valid = [](unsigned f) { return f >= GL_ZERO && f <= GL_ONE_MINUS_DST_ALPHA; };
    if (!valid(src) || !valid(dst)) {
        gl_record_error(state, GL_INVALID_ENUM);
        return;
    }
    state.blend_src = src;
    state.blend_dst = dst;
}

void glDepthMask(unsigned char flag) {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return;
    if (flag)
        state.flags |= 1u << kDepthWriteBit;
    else
        state.flags &= ~(1u << kDepthWriteBit);
}

void glPointSize(float size) { gl_ctx().state.point_size = float_to_fixed(size); }
void glPointSizex(fixed size) { gl_ctx().state.point_size = size; }

unsigned glGetError() {
    gl_state_t& state = gl_ctx().state;
    if (gl_refuse_inside(state)) return GL_NO_ERROR;
    const unsigned code = state.error;
    state.error = GL_NO_ERROR;
    return code;
}

void glFlush() {}
void glFinish() {}
