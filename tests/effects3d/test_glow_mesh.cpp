// test_glow_mesh.cpp — the built-in mesh: index range, unit smooth normals, outward winding,
// a closed surface, the size the glow part's transform expects, and the committed data
// matching its generator.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "effects/glow_mesh.h"
#include "tests/support/test_support.h"
#include "tools/meshgen/mesh_gen.h"

using namespace glow_mesh;

namespace {

Vec3f sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// For the edges b - a and c - a of a triangle this vector points to the side from which a, b, c
// run counter-clockwise, which the winding test relies on.
Vec3f cross(Vec3f a, Vec3f b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The products are formed in double, so single-precision rounding in the sum does not use up the
// 2e-6 allowed for a unit length.
double dot(Vec3f a, Vec3f b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

}  // namespace

TEST(GlowMesh, EveryIndexNamesAVertex) {
    for (int i = 0; i < triangle_count; ++i)
        for (int j = 0; j < 3; ++j) {
            ASSERT_GE(triangles[i][j], 0) << "triangle " << i;
            ASSERT_LT(triangles[i][j], vertex_count) << "triangle " << i;
        }
}

TEST(GlowMesh, NormalsAreUnitAndSharedPerVertex) {
    std::map<int32_t, int> first_corner;
    for (int k = 0; k < corner_count; ++k) {
        const Vec3f n = normals[k];
        ASSERT_NEAR(std::sqrt(dot(n, n)), 1.0, 2e-6) << "corner " << k;
        // Normals are stored per corner, three to a triangle, while positions are shared by index.
        // Corner 7, for instance, is slot 1 of triangle 2.
        const int32_t v = triangles[k / 3][k % 3];
        // emplace leaves an existing entry alone, so the map keeps the first corner seen at a
        // vertex and later corners are compared with that one, exactly and without a tolerance.
        const auto [it, fresh] = first_corner.emplace(v, k);
        if (fresh) continue;
        const Vec3f m = normals[it->second];
        ASSERT_TRUE(m.x == n.x && m.y == n.y && m.z == n.z)
            << "corners " << it->second << " and " << k << " share vertex " << v;
    }
    EXPECT_EQ(first_corner.size(), size_t(vertex_count)) << "every vertex is used";
}

// The rasterizer culls faces by winding: a triangle must turn counter-clockwise seen from the
// side its normals point to, or the object is drawn inside out.
TEST(GlowMesh, FacesWoundAroundTheirNormals) {
    for (int i = 0; i < triangle_count; ++i) {
        const Vec3f a = vertices[triangles[i][0]], b = vertices[triangles[i][1]],
                    c = vertices[triangles[i][2]];
        // A triangle with no area gives a zero vector here, and since the dot product must be
        // strictly positive, it fails as well.
        const Vec3f face = cross(sub(b, a), sub(c, a));
        for (int j = 0; j < 3; ++j)
            ASSERT_GT(dot(face, normals[3 * i + j]), 0.0) << "triangle " << i;
    }
}

TEST(GlowMesh, ClosedSurface) {
    // Counts edges with their direction: triangle 4, 7, 9 adds 4-7, 7-9 and 9-4. In a closed,
    // evenly wound surface the neighbour across an edge walks it the other way, so both directions
    // occur exactly once.
    std::map<std::pair<int32_t, int32_t>, int> directed;
    for (const auto& t : triangles)
        for (int j = 0; j < 3; ++j) ++directed[{t[j], t[(j + 1) % 3]}];
    for (const auto& [edge, count] : directed) {
        ASSERT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second << " used twice one way";
        ASSERT_EQ(directed.count({edge.second, edge.first}), 1u)
            << "edge " << edge.first << "-" << edge.second << " has no neighbour";
    }
}

TEST(GlowMesh, TransformPutsAboutThreeUnitsAtTheOrigin) {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const Vec3f& v : vertices) {
        const float c[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], c[k]);
            hi[k] = std::fmax(hi[k], c[k]);
        }
    }
    const double offset[3] = {1.321617, -0.888939, 0.668628};
    for (int k = 0; k < 3; ++k) {
        // Scale first, then offset. On the first axis the box centre must lie near -1.321617 /
        // 0.02 = -66.08 mesh units, and the tolerance of 0.01 is half a mesh unit.
        const double centre = 0.02 * (lo[k] + hi[k]) / 2 + offset[k];
        const double size = 0.02 * (hi[k] - lo[k]);
        EXPECT_NEAR(centre, 0.0, 0.01) << "axis " << k;
        EXPECT_GT(size, 2.4) << "axis " << k;
        EXPECT_LT(size, 3.2) << "axis " << k;
    }
}

TEST(GlowMesh, CommittedDataMatchesTheGenerator) {
    const meshgen::Mesh mesh = meshgen::build_mesh();
    ASSERT_EQ(mesh.vertices.size(), size_t(vertex_count));
    ASSERT_EQ(mesh.triangles.size(), size_t(triangle_count));
    ASSERT_EQ(mesh.normals.size(), size_t(corner_count));
    const std::string committed = zt::read_file(ZOLM_SOURCE_DIR "/effects/glow_mesh.cpp");
    // Compared inside EXPECT_TRUE so that a mismatch prints the hint below and not two whole
    // source files.
    EXPECT_TRUE(committed == meshgen::mesh_source(mesh))
        << "effects/glow_mesh.cpp is stale: cmake --build <build dir> --target glow_mesh";
}
