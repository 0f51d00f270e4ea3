// bench_gl.cpp — the fixed-point renderer's hot paths at the demo's 640 × 360: clearing,
// textured Gouraud fill, per-pixel specular fill (both on each lane set: the argument is the
// widest lane set, 8 or 4, or 1 for a pixel at a time), and a 5544-triangle sphere-mapped mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "gl/gl.h"

namespace {

constexpr int kW = 640, kH = 360;

fixed fx(double v) { return float_to_fixed(float(v)); }

// A fresh context with the demo's buffer size, current while it lives.
GlContextPtr fresh_context() {
    GlContextPtr context = fglNewContext();
    fglMakeCurrent(context.get());
    glViewport(0, 0, kW, kH);
    glClearColor(0.03f, 0.03f, 0.03f, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT);
    return context;
}

// Identity matrices: clip coordinates −1..1 cover the buffer exactly.
void flat_projection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

unsigned checker_texture(int size) {
    std::vector<uint32_t> t(size_t(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t[size_t(y * size + x)] = ((x / 16 + y / 16) & 1) ? 0xFFE02020u : 0xFFF0F0F0u;
    unsigned name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
    return name;
}

// A quad over the whole buffer, clockwise on screen, with colours and texture coordinates.
void screen_quad() {
    glBegin(GL_QUADS);
    glNormal3x(0, 0, fixed_one);
    glColor4x(fixed_one, fixed_half, 0x4000, fixed_one);
    glTexCoord3x(0, 0, 0);
    glVertex3x(-fixed_one, fixed_one, fixed_half);
    glColor4x(fixed_half, fixed_one, 0x4000, fixed_one);
    glTexCoord3x(2 * fixed_one, 0, 0);
    glVertex3x(fixed_one, fixed_one, fixed_half);
    glColor4x(0x4000, fixed_half, fixed_one, fixed_one);
    glTexCoord3x(2 * fixed_one, fixed_one, 0);
    glVertex3x(fixed_one, -fixed_one, fixed_half);
    glColor4x(fixed_one, fixed_one, fixed_one, fixed_one);
    glTexCoord3x(0, fixed_one, 0);
    glVertex3x(-fixed_one, -fixed_one, fixed_half);
    glEnd();
}

// Draws the quad repeatedly with the wide paths on the lane set st.range(0) (1: none); the
// depth clear between draws is not timed.
void fill_loop(benchmark::State& st) {
    GlFastPaths fast;
    fast.lanes = int(st.range(0));
    fast.wide_spans = fast.wide_lighting = st.range(0) > 1;
    if (gl_set_fast_paths(fast).lanes != fast.lanes * int(st.range(0) > 1)) {
        st.SkipWithError("this processor or build does not run that lane set");
        return;
    }
    for (auto _ : st) {
        st.PauseTiming();
        glClear(1);  // depth only
        st.ResumeTiming();
        screen_quad();
        benchmark::DoNotOptimize(fglGetFrameBuffer()[kW * kH / 2]);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * kW * kH);
    st.counters["Mpix/s"] = benchmark::Counter(double(st.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}

void BM_Clear(benchmark::State& st) {
    const GlContextPtr context = fresh_context();
    for (auto _ : st) {
        glClear(GL_DEPTH_BUFFER_BIT);  // shares bits with the colour bit: clears both
        benchmark::DoNotOptimize(fglGetFrameBuffer()[0]);
    }
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond);

void BM_TexturedGouraudFill(benchmark::State& st) {
    const GlContextPtr context = fresh_context();
    flat_projection();
    checker_texture(256);
    glEnable(GL_TEXTURE_2D);
    fill_loop(st);
}
BENCHMARK(BM_TexturedGouraudFill)->Arg(8)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PhongSpecularFill(benchmark::State& st) {
    const GlContextPtr context = fresh_context();
    flat_projection();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_PHONG);
    const float light[4] = {0.5f, 0.8f, 1.5f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    const float diffuse[4] = {0.2f, 0.4f, 0.7f, 1}, white[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30);
    fill_loop(st);
}
BENCHMARK(BM_PhongSpecularFill)->Arg(8)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

// A torus of 132 × 21 quads = 5544 triangles, 3 units across, as per-corner fixed normals
// and positions ready to send.
struct Mesh {
    std::vector<fixed> normals, positions;
};

Mesh make_torus() {
    Mesh m;
    const int rings = 132, sides = 21;
    const double big_r = 1.05, small_r = 0.45;
    const auto corner = [&](int i, int j) {
        const double u = 2 * M_PI * i / rings, v = 2 * M_PI * j / sides;
        const double nx = std::cos(u) * std::cos(v), ny = std::sin(v), nz = std::sin(u) * std::cos(v);
        for (double c : {nx, ny, nz}) m.normals.push_back(fx(c));
        for (double c : {big_r * std::cos(u) + small_r * nx, small_r * ny, big_r * std::sin(u) + small_r * nz})
            m.positions.push_back(fx(c));
    };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
            corner(i, j), corner(i + 1, j + 1), corner(i, j + 1);
        }
    }
    return m;
}

void BM_SphereMappedMesh(benchmark::State& st) {
    const GlContextPtr context = fresh_context();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, float(kW) / float(kH), 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 3.5f, 6, 0, 1, 0, 0, 1, 0);
    glTranslatef(0, 1.5f, 0);
    glRotatef(30, 1, 0, 0);
    glRotatef(20, 0, 1, 0);
    checker_texture(256);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    const Mesh mesh = make_torus();
    const size_t corners = mesh.positions.size() / 3;
    for (auto _ : st) {
        glClear(GL_DEPTH_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        glColor4x(fixed_one, fixed_one, fixed_one, fixed_one);
        for (size_t k = 0; k < corners; ++k) {
            const fixed* n = &mesh.normals[3 * k];
            const fixed* p = &mesh.positions[3 * k];
            glNormal3x(n[0], n[1], n[2]);
            glVertex3x(p[0], p[1], p[2]);
        }
        glEnd();
        benchmark::DoNotOptimize(fglGetFrameBuffer()[kW * kH / 2]);
    }
    st.counters["triangles"] = double(corners / 3);
}
BENCHMARK(BM_SphereMappedMesh)->Unit(benchmark::kMillisecond);

}  // namespace
