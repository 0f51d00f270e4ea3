// gl.h — the fixed-point renderer's public interface: an OpenGL-style immediate-mode subset.
//
// Everything the renderer keeps between calls lives in a context (GlContext), and every call
// acts on the current one. A program starts with a built-in context current, zero as at
// program start, so a program that never makes one of its own just calls fglCreateContext;
// fglNewContext makes a fresh context to own and fglMakeCurrent switches to it. In the
// current context, fglCreateContext (re)initialises the defaults; glViewport allocates its
// colour buffer (0xAARRGGBB words, row by row from the top) and its depth buffer;
// fglGetFrameBuffer hands out the colour buffer for copying. Geometry goes in vertex by
// vertex between glBegin and glEnd and is transformed, optionally lit and texture-generated,
// and rasterized with depth test, flat / smooth / per-pixel shading, texturing,
// texture-supplied normals and blending.
//
// Suffixes name the argument type: x = fixed (16.16), f = float, i = integer (whole numbers,
// shifted left by 16 unless documented otherwise), a trailing v = pointer to four values.
// Matrices are stored and loaded row by row (translation in entries 3, 7, 11); rotation
// angles are in degrees.
//
// Errors: one pending code; a failing call records its code only when none is pending, and
// glGetError returns and clears it. State-changing calls between glBegin and glEnd record
// GL_INVALID_OPERATION and do nothing, except the glColor/glNormal/glTexCoord/glVertex,
// glMaterial, glPointSize, glFlush/glFinish and fgl* calls.
//
// Without buffers (before glViewport, after fglDestroyContext or a failed allocation)
// clearing and drawing do nothing.
//
// Threading: one thread at a time; there are no locks, and which context is current is one
// choice for the whole process.
#pragma once

#include <cstdint>
#include <memory>

#include "gl/fixed_point.h"

// Capability bits (glEnable / glDisable / glIsEnabled take the bit number) and shade models.
constexpr unsigned GL_SMOOTH = 0;
constexpr unsigned GL_LIGHTING = 1;
constexpr unsigned GL_LIGHT0 = 2;
constexpr unsigned GL_LIGHT1 = 3;
constexpr unsigned GL_LIGHT2 = 4;
constexpr unsigned GL_LIGHT3 = 5;
constexpr unsigned GL_TEXTURE_2D = 7;
constexpr unsigned GL_TEXTURE_GEN_S = 10;
constexpr unsigned GL_TEXTURE_GEN_T = 11;
constexpr unsigned GL_DEPTH_TEST = 14;
constexpr unsigned GL_BLEND = 16;
constexpr unsigned GL_NORMALIZE = 19;
constexpr unsigned GL_PHONG = 23;            // with lighting: light per pixel
constexpr unsigned GL_TEXTURE_NORMALS = 24;  // with GL_PHONG: the texture supplies the normal
constexpr unsigned GL_FLAT = 37;

// Primitive kinds. Strips, fans and quad strips are accepted and draw nothing; line kinds draw
// nothing.
constexpr unsigned GL_POINTS = 200;
constexpr unsigned GL_LINES = 201;
constexpr unsigned GL_LINE_STRIP = 202;
constexpr unsigned GL_LINE_LOOP = 203;
constexpr unsigned GL_TRIANGLES = 204;
constexpr unsigned GL_TRIANGLE_STRIP = 205;
constexpr unsigned GL_TRIANGLE_FAN = 206;
constexpr unsigned GL_QUADS = 207;
constexpr unsigned GL_QUAD_STRIP = 208;
constexpr unsigned GL_POLYGON = 209;

// Matrix modes; GL_TEXTURE selects a third stack that nothing reads.
constexpr unsigned GL_MODELVIEW = 100;
constexpr unsigned GL_PROJECTION = 101;
constexpr unsigned GL_TEXTURE = 102;

// Clear mask. The values share bits: either of the first two alone clears both buffers; the
// last two pass the mask check and there are no such buffers.
constexpr unsigned GL_COLOR_BUFFER_BIT = 300;
constexpr unsigned GL_DEPTH_BUFFER_BIT = 301;
constexpr unsigned GL_ACCUM_BUFFER_BIT = 302;
constexpr unsigned GL_STENCIL_BUFFER_BIT = 303;

// Light and material parameters. glMaterial accepts and ignores emission and colour indexes;
// glLight accepts and ignores the spot and attenuation parameters.
constexpr unsigned GL_POSITION = 400;
constexpr unsigned GL_AMBIENT = 401;
constexpr unsigned GL_DIFFUSE = 402;
constexpr unsigned GL_AMBIENT_AND_DIFFUSE = 403;
constexpr unsigned GL_SPECULAR = 404;
constexpr unsigned GL_EMISSION = 405;
constexpr unsigned GL_SHININESS = 406;
constexpr unsigned GL_COLOR_INDEXES = 407;
constexpr unsigned GL_SPOT_DIRECTION = 408;
constexpr unsigned GL_SPOT_EXPONENT = 409;
constexpr unsigned GL_SPOT_CUTOFF = 410;
constexpr unsigned GL_CONSTANT_ATTENUATION = 411;
constexpr unsigned GL_LINEAR_ATTENUATION = 412;
constexpr unsigned GL_QUADRATIC_ATTENUATION = 413;

// Material faces: all three name the one material.
constexpr unsigned GL_FRONT = 450;
constexpr unsigned GL_BACK = 451;
constexpr unsigned GL_FRONT_AND_BACK = 452;

// Light model. Two-sided lighting and the colour control (with its two values) are accepted
// and ignored.
constexpr unsigned GL_LIGHT_MODEL_LOCAL_VIEWER = 17;
constexpr unsigned GL_LIGHT_MODEL_TWO_SIDE = 18;
constexpr unsigned GL_LIGHT_MODEL_AMBIENT = 38;
constexpr unsigned GL_LIGHT_MODEL_COLOR_CONTROL = 39;
constexpr unsigned GL_SINGLE_COLOR = 40;
constexpr unsigned GL_SEPARATE_SPECULAR_COLOR = 41;

// Blend factors.
constexpr unsigned GL_ZERO = 500;
constexpr unsigned GL_ONE = 501;
constexpr unsigned GL_SRC_COLOR = 502;
constexpr unsigned GL_ONE_MINUS_SRC_COLOR = 503;
constexpr unsigned GL_DST_COLOR = 504;
constexpr unsigned GL_ONE_MINUS_DST_COLOR = 505;
constexpr unsigned GL_SRC_ALPHA = 506;
constexpr unsigned GL_ONE_MINUS_SRC_ALPHA = 507;
constexpr unsigned GL_DST_ALPHA = 508;
constexpr unsigned GL_ONE_MINUS_DST_ALPHA = 509;

// Texture targets: only GL_TEXTURE_2D holds texture objects; glBindTexture also accepts the
// 1D and 3D targets, glTexImage2D also the proxy target, and both ignore them.
constexpr unsigned GL_TEXTURE_1D = 6;
constexpr unsigned GL_TEXTURE_3D = 8;
constexpr unsigned GL_PROXY_TEXTURE_2D = 34;

// Texel format and type for glTexImage2D: accepted and ignored (texels are always words in the
// colour-buffer layout), but every caller passes these two.
constexpr unsigned GL_RGBA = 703;
constexpr unsigned GL_UNSIGNED_BYTE = 800;

// Texture-coordinate generation: only S and T with the sphere map generate anything; the other
// coordinates and modes are accepted.
constexpr unsigned GL_TEXTURE_GEN_MODE = 900;
constexpr unsigned GL_S = 901;
constexpr unsigned GL_T = 902;
constexpr unsigned GL_R = 903;
constexpr unsigned GL_Q = 904;
constexpr unsigned GL_OBJECT_LINEAR = 905;
constexpr unsigned GL_EYE_LINEAR = 906;
constexpr unsigned GL_SPHERE_MAP = 907;

// Error codes.
constexpr unsigned GL_NO_ERROR = 0;
constexpr unsigned GL_INVALID_ENUM = 1;
constexpr unsigned GL_INVALID_VALUE = 2;
constexpr unsigned GL_INVALID_OPERATION = 3;
constexpr unsigned GL_STACK_OVERFLOW = 4;
constexpr unsigned GL_STACK_UNDERFLOW = 5;

// --- Contexts ------------------------------------------------------------------------------
struct GlContext;
struct GlContextDeleter {
    void operator()(GlContext* context) const;
};
// Owns a context. Destroying the current context makes the built-in one current again.
using GlContextPtr = std::unique_ptr<GlContext, GlContextDeleter>;

// A fresh context: what fglCreateContext sets, everything else as at program start (no
// buffers, clear colour and depth 0, every fast path that runs here). It is not made
// current. Null when memory runs out (fglMakeCurrent then keeps to the built-in context).
GlContextPtr fglNewContext();
// Makes the context every following call acts on; null makes the built-in one current. The
// context must outlive its time as the current one (its handle sees to that).
void fglMakeCurrent(GlContext* context);
// The current context; never null.
GlContext* fglCurrentContext();

// The renderer's fast paths. Each draws exactly what the plain path it stands in for draws,
// so they are switched off only to compare the two (tests, benchmarks).
struct GlFastPaths {
    // Skipping polygons that draw nothing, flat fill of one-coloured smooth polygons, the
    // vertex cache, lighting set-ups kept between vertices, the span widths' reciprocals.
    bool shortcuts = true;
    bool wide_spans = true;     // spans without per-pixel lighting filled a lane set's width at a time
    bool wide_lighting = true;  // spans with per-pixel lighting filled and lit so
    // The widest lane set the wide paths may take: 8 (AVX2, where the processor has it) or 4
    // (SSE on x86-64, SIMD128 in WebAssembly, NEON on arm64); the tests ask for each.
    int lanes = 8;
};
// Sets the current context's fast paths; returns those now in effect: the wide ones with the
// widest lane set this processor runs within `lanes` (0 lanes when no wide path runs), none in
// a build with ZOLM_PLAIN_PATHS.
GlFastPaths gl_set_fast_paths(GlFastPaths wanted);

// --- Context state and buffers -------------------------------------------------------------
// Re-initialises the current context: resets every default (flags 0xC001, stacks, light 0,
// material, blend, current vertex state), forgets the texture objects and releases the
// buffers. Keeps the clear colour and depth, the point size, the viewport size, lights 1-3,
// the texture-generation modes and the fast paths.
void fglCreateContext();
// Releases the current context's colour and depth buffers (the context itself stays).
void fglDestroyContext();
// Computes now every specular power a material of this shininess (as glMaterialf takes it)
// will look up in the current context, so that the first frames lit with it do not pay for
// them. Changes no result.
void fglPrepareShininess(float shininess);
// The colour buffer (width × height words) or null; valid until the next glViewport,
// fglCreateContext or fglDestroyContext.
uint32_t* fglGetFrameBuffer();
// x and y are ignored. Allocates width × height colour and depth buffers (contents undefined
// until glClear). Sizes outside 0..32767 record GL_INVALID_VALUE; a failed allocation
// leaves no buffers.
void glViewport(int x, int y, int width, int height);

// --- Clearing ------------------------------------------------------------------------------
void glClearColor(float r, float g, float b, float a);      // each clamped to 0..1
void glClearColorx(fixed r, fixed g, fixed b, fixed a);     // each clamped to 0..1.0
void glClearDepth(double d);                                // clamped to 0..1
void glClearDepthx(fixed d);                                // clamped to 0..1.0
void glClear(unsigned mask);

// --- Switches and raster state -------------------------------------------------------------
void glEnable(unsigned cap);   // sets bit cap mod 32
void glDisable(unsigned cap);  // clears bit cap mod 32
int glIsEnabled(unsigned cap); // cap above 24: GL_INVALID_ENUM, 0
void glShadeModel(unsigned mode);  // GL_SMOOTH, GL_FLAT, GL_PHONG
void glBlendFunc(unsigned src, unsigned dst);
void glDepthMask(unsigned char flag);
void glPointSize(float size);
void glPointSizex(fixed size);
unsigned glGetError();
void glFlush();
void glFinish();

// --- Immediate mode ------------------------------------------------------------------------
void glBegin(unsigned kind);
void glEnd();
void glColor4x(fixed r, fixed g, fixed b, fixed a);
void glTexCoord3x(fixed s, fixed t, fixed r);
// Transformed by the current modelview's upper 3×3 at this call (renormalised with
// GL_NORMALIZE).
void glNormal3x(fixed nx, fixed ny, fixed nz);
// Ignored outside glBegin/glEnd; beyond 64 vertices of an open-ended primitive, dropped.
void glVertex3x(fixed x, fixed y, fixed z);
void glTexGeni(unsigned coord, unsigned pname, int mode);

// --- Lights, material, light model ---------------------------------------------------------
void glLightfv(unsigned light, unsigned pname, const float* p);
void glLightxv(unsigned light, unsigned pname, const fixed* p);
void glLightiv(unsigned light, unsigned pname, const int* p);
void glLightf(unsigned light, unsigned pname, float v);
void glLightx(unsigned light, unsigned pname, fixed v);
void glLighti(unsigned light, unsigned pname, int v);
void glMaterialfv(unsigned face, unsigned pname, const float* p);
void glMaterialxv(unsigned face, unsigned pname, const fixed* p);
void glMaterialiv(unsigned face, unsigned pname, const int* p);
void glMaterialf(unsigned face, unsigned pname, float v);
void glMaterialx(unsigned face, unsigned pname, fixed v);
void glMateriali(unsigned face, unsigned pname, int v);
void glLightModelfv(unsigned pname, const float* p);
void glLightModeliv(unsigned pname, const int* p);  // ambient: each integer >> 15
void glLightModelf(unsigned pname, float v);
void glLightModeli(unsigned pname, int v);

// --- Matrix stacks (32 deep) and transforms ------------------------------------------------
void glMatrixMode(unsigned mode);
void glLoadIdentity();
void glLoadMatrixf(const float* m);   // 16 values, row by row
void glLoadMatrixx(const fixed* m);
void glMultMatrixf(const float* m);
void glMultMatrixx(const fixed* m);
void glPushMatrix();
void glPopMatrix();
void glTranslatef(float x, float y, float z);
void glTranslatex(fixed x, fixed y, fixed z);
void glScalef(float x, float y, float z);
void glScalex(fixed x, fixed y, fixed z);
void glRotatef(float angle, float x, float y, float z);
void glRotatex(fixed angle, fixed x, fixed y, fixed z);
void glRotateEulerf(float ax, float ay, float az);  // about x, then y, then z
void glRotateEulerx(fixed ax, fixed ay, fixed az);
void gluPerspective(float fovy, float aspect, float znear, float zfar);
void gluLookAt(float ex, float ey, float ez, float cx, float cy, float cz, float ux, float uy,
               float uz);

// --- Texture objects (names 1..127) ----------------------------------------------------------
void glGenTextures(int n, unsigned* names);
void glDeleteTextures(int n, const unsigned* names);
int glIsTexture(unsigned name);
void glBindTexture(unsigned target, unsigned name);
// The largest texture width or height glTexImage2D takes.
constexpr int FGL_MAX_TEXTURE_SIDE = 8192;
// Pixels are 32-bit words in the colour-buffer layout, copied as they are; null leaves the
// new block zeroed. Sizes outside 0..FGL_MAX_TEXTURE_SIDE record GL_INVALID_VALUE.
void glTexImage2D(unsigned target, int level, int internalformat, int width, int height,
                  int border, unsigned format, unsigned type, const void* pixels);
