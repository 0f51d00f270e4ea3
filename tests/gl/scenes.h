// scenes.h — small demo-like scenes drawn through the public renderer calls: a checker
// texture, a normal map, a textured sphere, a torus and tiled floors.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "gl/gl.h"

namespace scenes {

inline fixed fx(double v) { return float_to_fixed(float(v)); }

// A size × size checker of two colours in squares of `square` texels.
inline std::vector<uint32_t> checker(int size, int square, uint32_t a, uint32_t b) {
    std::vector<uint32_t> t(size_t(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t[size_t(y * size + x)] = ((x / square + y / square) & 1) ? a : b;
    return t;
}

// Normals encoded as (red = x, green = z, blue = y): bumps over an upward surface.
inline std::vector<uint32_t> bump_map(int size) {
    std::vector<uint32_t> t(size_t(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double nx = 0.5 * std::sin(x * 0.3), nz = 0.5 * std::cos(y * 0.2);
            const double len = std::sqrt(nx * nx + nz * nz + 1.0);
            const auto enc = [](double c) { return uint32_t(std::lround((c + 1.0) * 127.5)); };
            t[size_t(y * size + x)] = 0xFF000000u | enc(nx / len) << 16 | enc(nz / len) << 8 | enc(1.0 / len);
        }
    }
    return t;
}

inline unsigned make_texture(int w, int h, const std::vector<uint32_t>& texels) {
    unsigned name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return name;
}

// Unit sphere of 10 bands × 20 segments as quads with texture coordinates and normals.
inline void sphere() {
    glBegin(GL_QUADS);
    for (int band = 0; band < 10; ++band) {
        const double p = band * 0.1, q = p + 0.1;
        for (int seg = 0; seg < 20; ++seg) {
            const double a = seg * 0.05, a1 = a + 0.05;
            const double corners[4][2] = {{a, q}, {a1, q}, {a1, p}, {a, p}};
            for (const auto& c : corners) {
                const double th = 2 * M_PI * c[0], ph = M_PI * c[1];
                const double x = std::cos(th) * std::sin(ph), y = std::cos(ph), z = std::sin(th) * std::sin(ph);
                glTexCoord3x(fx(c[0]), fx(c[1]), 0);
                glNormal3x(fx(x), fx(y), fx(z));
                glVertex3x(fx(x), fx(y), fx(z));
            }
        }
    }
    glEnd();
}

// A torus of rings × sides quads split into triangles (2 · rings · sides of them), about
// 2(R + r) across, wound clockwise on screen when seen from outside.
inline void torus(int rings, int sides, double big_r, double small_r) {
    const auto corner = [&](int i, int j) {
        const double u = 2 * M_PI * i / rings, v = 2 * M_PI * j / sides;
        const double nx = std::cos(u) * std::cos(v), ny = std::sin(v), nz = std::sin(u) * std::cos(v);
        glNormal3x(fx(nx), fx(ny), fx(nz));
        glVertex3x(fx(big_r * std::cos(u) + small_r * nx), fx(small_r * ny), fx(big_r * std::sin(u) + small_r * nz));
    };
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
            corner(i, j), corner(i + 1, j + 1), corner(i, j + 1);
        }
    }
    glEnd();
}

// A floor quad at y = 0 over [x0, x1] × [z0, z1], normal up, texture 0..1 over it.
inline void floor_quad(double x0, double x1, double z0, double z1) {
    glBegin(GL_QUADS);
    glNormal3x(0, fixed_one, 0);
    glTexCoord3x(fixed_one, 0, 0);
    glVertex3x(fx(x1), 0, fx(z0));
    glTexCoord3x(fixed_one, fixed_one, 0);
    glVertex3x(fx(x1), 0, fx(z1));
    glTexCoord3x(0, fixed_one, 0);
    glVertex3x(fx(x0), 0, fx(z1));
    glTexCoord3x(0, 0, 0);
    glVertex3x(fx(x0), 0, fx(z0));
    glEnd();
}

// The usual camera: 45° perspective over the buffer's aspect, eye (0, 3.5, 6) at (0, 1, 0).
inline void camera(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, float(width) / float(height), 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 3.5f, 6, 0, 1, 0, 0, 1, 0);
}

}  // namespace scenes
