// tests/engine/render/mesh_builder_test.cpp
// The built-in meshes: sizes as documented, unit normals, every triangle
// wound towards its outward normal, and (for the closed ones) the enclosed
// volume, which only comes out right when the surface is closed and wound
// consistently outwards. One row per mesh kind.
#include "engine/render/mesh_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace rs {
namespace {

TEST(MeshBuilder, EveryKind) {
    struct Case {
        MeshKind kind;
        Vec3 min, max;
        float volume;  // m^3; 0 for open meshes
    };
    const float pi = kPi;
    const Case cases[] = {
        {MeshKind::Cube, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0f},
        {MeshKind::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, pi / 6},
        {MeshKind::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, pi * 0.25f + pi / 6},
        {MeshKind::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, pi * 0.25f * 2},
        {MeshKind::Plane, {-5, 0, -5}, {5, 0, 5}, 0},
        {MeshKind::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 0},
        {MeshKind::Cone, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, pi * 0.25f * 2 / 3},
        // A unit cube less its edges and corners rounded to 0.1.
        {MeshKind::RoundedBox, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f},
         0.512f + 6 * 0.64f * 0.1f + 3 * pi * 0.01f * 0.8f + 4.0f / 3 * pi * 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MeshKindName(c.kind));
        MeshData m = BuildMesh(c.kind);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);

        Vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(lo[a], c.min[a], 1e-4f);
            EXPECT_NEAR(hi[a], c.max[a], 1e-4f);
        }

        double volume = 0;
        int badWinding = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(m.indices[i + 2], m.vertices.size());
            const MeshVertex& a = m.vertices[m.indices[i]];
            const MeshVertex& b = m.vertices[m.indices[i + 1]];
            const MeshVertex& d = m.vertices[m.indices[i + 2]];
            Vec3 n = glm::cross(b.position - a.position, d.position - a.position);
            if (glm::dot(n, a.normal + b.normal + d.normal) <= 0) ++badWinding;
            volume += glm::dot(a.position, glm::cross(b.position, d.position)) / 6.0;
        }
        EXPECT_EQ(badWinding, 0);
        // Tessellation loses a little volume; 3% covers 32 segments.
        if (c.volume > 0) {
            EXPECT_NEAR(volume, c.volume, c.volume * 0.03);
        }
    }
}

// The shadow map's coarse meshes: the same extent, outward winding, fewer
// triangles for the round kinds, and every vertex one of the fine mesh's,
// so the coarse surface never stands outside the drawn one.
TEST(MeshBuilder, ShadowMeshesAreCoarserAndInsideTheDrawnOnes) {
    for (int k = 0; k < kMeshKindCount; ++k) {
        const MeshKind kind = MeshKind(k);
        SCOPED_TRACE(MeshKindName(kind));
        const MeshData fine = BuildMesh(kind), coarse = BuildMesh(kind, kShadowMeshDetail);
        const bool round = kind == MeshKind::Sphere || kind == MeshKind::Capsule || kind == MeshKind::Cylinder ||
                           kind == MeshKind::Cone;
        if (round)
            EXPECT_LE(coarse.indices.size() * 2, fine.indices.size());
        else
            EXPECT_EQ(coarse.indices.size(), fine.indices.size());
        Vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : coarse.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            const bool shared = std::any_of(fine.vertices.begin(), fine.vertices.end(), [&](const MeshVertex& f) {
                return glm::length(f.position - v.position) < 1e-5f;
            });
            EXPECT_TRUE(shared) << v.position.x << ", " << v.position.y << ", " << v.position.z;
        }
        Vec3 fineLo(1e9f), fineHi(-1e9f);
        for (const MeshVertex& v : fine.vertices) {
            fineLo = glm::min(fineLo, v.position);
            fineHi = glm::max(fineHi, v.position);
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(lo[a], fineLo[a], 1e-4f);
            EXPECT_NEAR(hi[a], fineHi[a], 1e-4f);
        }
        int badWinding = 0;
        for (size_t i = 0; i + 2 < coarse.indices.size(); i += 3) {
            const MeshVertex& a = coarse.vertices[coarse.indices[i]];
            const MeshVertex& b = coarse.vertices[coarse.indices[i + 1]];
            const MeshVertex& c = coarse.vertices[coarse.indices[i + 2]];
            Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
            if (glm::dot(n, a.normal + b.normal + c.normal) <= 0) ++badWinding;
        }
        EXPECT_EQ(badWinding, 0);
    }
}

TEST(MeshBuilder, FlatMeshesFaceTheirDocumentedWay) {
    for (auto [kind, normal] :
         {std::pair{MeshKind::Plane, Vec3{0, 1, 0}}, {MeshKind::Quad, Vec3{0, 0, -1}}}) {
        MeshData m = BuildMesh(kind);
        EXPECT_EQ(m.indices.size(), 6u);
        for (const MeshVertex& v : m.vertices) EXPECT_EQ(v.normal, normal);
    }
}

}  // namespace
}  // namespace rs
