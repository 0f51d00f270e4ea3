// mesh_gen.h — builds the glow part's object (a trefoil-knot tube) and writes it as C++ source.
//
// Offers the mesh in the three-array form the glow part draws (positions, triangles as index
// triples, one normal per triangle corner) and the exact text of effects/glow_mesh.cpp.
// Pure functions, no state; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace meshgen {

// Samples along the knot and around the tube; a closed tube has 2 triangles per vertex.
constexpr int kRings = 126;
constexpr int kSides = 22;
constexpr int kVertexCount = kRings * kSides;     // 2772
constexpr int kTriangleCount = 2 * kVertexCount;  // 5544
constexpr int kCornerCount = 3 * kTriangleCount;  // 16632

struct Mesh {
    std::vector<std::array<double, 3>> vertices;    // model units, already rounded as written
    std::vector<std::array<int32_t, 3>> triangles;  // vertex indices, outward faces wound
                                                    // counter-clockwise
    std::vector<std::array<double, 3>> normals;     // per corner, unit, rounded as written
};

Mesh build_mesh();

// The full text of effects/glow_mesh.cpp for mesh.
std::string mesh_source(const Mesh& mesh);

}  // namespace meshgen
