// gl_state.h — the state the renderer's calls set and read, shared by the gl/ modules only.
//
// A gl_state_t holds flags, matrix stacks, textures, buffers, lights, material, the pending
// error and the immediate-mode vertex buffer; it is one part of a context (gl_context.h).
// The helpers below take the state they work on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gl/fixed_point.h"
#include "gl/gl.h"
#include "gl/vmath.h"

// One vertex as the pipeline hands it to the rasterizer.
struct vertex_t {
    fixed x, y;        // window position, y downwards from the top-left corner
    fixed z;           // depth after the perspective divide
    fixed nx, ny, nz;  // eye-space normal
    fixed ex, ey, ez;  // eye-space position
    fixed r, g, b, a;  // colour (lit when per-vertex lighting is on)
    fixed s, t;        // texture coordinates
};

// The buffers the rasterizer draws into; color and depth are null while absent.
struct framebuffer_t {
    uint32_t* color;
    fixed* depth;
    int32_t width, height;
};

struct texture_t {
    std::vector<uint32_t> pixels;  // width × height words; empty until glTexImage2D
    int32_t width, height;
    int32_t width_shift;  // log2(width) for a power-of-two width, else 0
    int32_t width_mask, height_mask;
    unsigned target;
    // The unit normal each texel encodes (x, y, z a texel), made the first time the texture
    // supplies per-pixel normals to the wide lighting; a new image empties it.
    std::vector<fixed> unit_normals;
};

constexpr int kMatrixStackDepth = 32;
constexpr int kTextureNames = 128;  // entry 0 is never used
constexpr int kVertexBufferSize = 64;
constexpr int kMaxViewportSide = 32767;  // the pipeline reads sizes as 16-bit signed
constexpr int kMaxTextureSide = FGL_MAX_TEXTURE_SIDE;

// Capability bits without a public enumerant.
constexpr unsigned kDepthWriteBit = 15;
constexpr unsigned kLocalViewerBit = 17;
constexpr uint32_t kDefaultFlags = 0xC001;

struct material_t {
    fixed ambient[4];
    fixed diffuse[4];
    fixed specular[4];
    fixed shininess;
};

struct gl_state_t {
    uint32_t flags;

    int matrix_mode;  // 0 modelview, 1 projection, 2 the third stack
    mat4x_t stacks[3][kMatrixStackDepth];
    int stack_depth[3];
    mat4x_t combined;  // projection top × modelview top
    bool combined_valid;

    std::unique_ptr<texture_t> textures[kTextureNames];
    unsigned bound_texture;

    unsigned texgen_mode[4];  // for GL_S, GL_T, GL_R, GL_Q

    unsigned prim_kind;

    framebuffer_t framebuffer;
    std::vector<uint32_t> color_store;  // own the memory framebuffer points into
    std::vector<fixed> depth_store;

    fixed clear_color[4];
    fixed clear_depth;
    fixed point_size;

    vec4x_t light_pos[4];
    material_t material;
    fixed light_model_ambient[4];

    unsigned blend_src, blend_dst;

    unsigned error;
    bool inside;

    fixed color[4];
    fixed normal[3];
    fixed tex_s, tex_t, tex_r;
    vertex_t vbuf[kVertexBufferSize];
    int vcount;
    int prim_verts;  // vertices per primitive, -1 for open-ended kinds
    // Bumped by glBegin and by every material change (the only state glVertex3x reads that
    // may change between glBegin and glEnd): vertices cached under an older value are stale.
    uint32_t vertex_epoch;
};

inline bool gl_enabled(const gl_state_t& s, unsigned bit) { return (s.flags >> bit) & 1u; }

// Records code unless one is already pending.
inline void gl_record_error(gl_state_t& s, unsigned code) {
    if (s.error == GL_NO_ERROR) s.error = code;
}

// True (after recording GL_INVALID_OPERATION) when called between glBegin and glEnd.
inline bool gl_refuse_inside(gl_state_t& s) {
    if (!s.inside) return false;
    gl_record_error(s, GL_INVALID_OPERATION);
    return true;
}

// Current top of the selected matrix stack.
inline mat4x_t& gl_top(gl_state_t& s) { return s.stacks[s.matrix_mode][s.stack_depth[s.matrix_mode] - 1]; }
inline const mat4x_t& gl_modelview(const gl_state_t& s) { return s.stacks[0][s.stack_depth[0] - 1]; }

// Context pieces reset by fglCreateContext, defined in their own modules.
void gl_reset_matrices(gl_state_t& s);
void gl_reset_textures(gl_state_t& s);
void gl_reset_lighting(gl_state_t& s);
