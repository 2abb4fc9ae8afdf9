// engine/render/mesh_builder.cpp
#include "engine/render/mesh_builder.h"

#include <cmath>

namespace rs {

namespace {

constexpr int kSegments = 32;        // around the Y axis
constexpr int kHemisphereRings = 8;  // pole to equator

void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    const Vec3& pa = m.vertices[a].position;
    const Vec3& pb = m.vertices[b].position;
    const Vec3& pc = m.vertices[c].position;
    Vec3 n = glm::cross(pb - pa, pc - pa);
    if (glm::dot(n, n) < 1e-12f) return;  // pole and seam slivers
    Vec3 outward = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

void AddQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

uint32_t AddVertex(MeshData& m, const Vec3& p, const Vec3& n) {
    m.vertices.push_back({p, n});
    return uint32_t(m.vertices.size() - 1);
}

void Box(MeshData& m) {
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Face& f : faces) {
        Vec3 c = f.n * 0.5f;
        uint32_t a = AddVertex(m, c - f.u * 0.5f - f.v * 0.5f, f.n);
        uint32_t b = AddVertex(m, c + f.u * 0.5f - f.v * 0.5f, f.n);
        uint32_t cc = AddVertex(m, c + f.u * 0.5f + f.v * 0.5f, f.n);
        uint32_t d = AddVertex(m, c - f.u * 0.5f + f.v * 0.5f, f.n);
        AddQuad(m, a, b, cc, d);
    }
}

// A sphere of `radius` split at the equator, the halves `halfGap` above and
// below the origin: a sphere for 0, a capsule otherwise.
void RoundBody(MeshData& m, float radius, float halfGap) {
    const int rings = kHemisphereRings * 2 + 2;  // the equator appears once per half
    std::vector<uint32_t> ringStart;
    for (int half = 0; half < 2; ++half) {
        for (int r = 0; r <= kHemisphereRings; ++r) {
            // Upper half: latitude 90 -> 0; lower half: 0 -> -90.
            float t = float(r) / float(kHemisphereRings);
            float lat = half == 0 ? (1.0f - t) * kPi * 0.5f : -t * kPi * 0.5f;
            float yOffset = half == 0 ? halfGap : -halfGap;
            ringStart.push_back(uint32_t(m.vertices.size()));
            for (int s = 0; s <= kSegments; ++s) {
                float lon = float(s) / float(kSegments) * 2.0f * kPi;
                Vec3 n{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
                AddVertex(m, n * radius + Vec3{0, yOffset, 0}, n);
            }
        }
    }
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            uint32_t a = ringStart[size_t(r)] + uint32_t(s);
            uint32_t b = ringStart[size_t(r + 1)] + uint32_t(s);
            AddQuad(m, a, a + 1, b + 1, b);
        }
    }
}

void Cylinder(MeshData& m) {
    const float radius = 0.5f, halfHeight = 1.0f;
    uint32_t side = uint32_t(m.vertices.size());
    for (int s = 0; s <= kSegments; ++s) {
        float lon = float(s) / float(kSegments) * 2.0f * kPi;
        Vec3 n{std::cos(lon), 0, std::sin(lon)};
        AddVertex(m, n * radius + Vec3{0, halfHeight, 0}, n);
        AddVertex(m, n * radius - Vec3{0, halfHeight, 0}, n);
    }
    for (int s = 0; s < kSegments; ++s) {
        uint32_t a = side + uint32_t(2 * s);
        AddQuad(m, a, a + 2, a + 3, a + 1);
    }
    for (float y : {halfHeight, -halfHeight}) {
        Vec3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        uint32_t centre = AddVertex(m, {0, y, 0}, n);
        for (int s = 0; s <= kSegments; ++s) {
            float lon = float(s) / float(kSegments) * 2.0f * kPi;
            AddVertex(m, {std::cos(lon) * radius, y, std::sin(lon) * radius}, n);
        }
        for (int s = 0; s < kSegments; ++s)
            AddTriangle(m, centre, centre + 1 + uint32_t(s), centre + 2 + uint32_t(s));
    }
}

void FlatQuad(MeshData& m, const Vec3& u, const Vec3& v, const Vec3& n) {
    uint32_t a = AddVertex(m, -u - v, n);
    uint32_t b = AddVertex(m, u - v, n);
    uint32_t c = AddVertex(m, u + v, n);
    uint32_t d = AddVertex(m, -u + v, n);
    AddQuad(m, a, b, c, d);
}

}  // namespace

MeshData BuildMesh(MeshKind kind) {
    MeshData m;
    switch (kind) {
        case MeshKind::Cube:
            Box(m);
            break;
        case MeshKind::Sphere:
            RoundBody(m, 0.5f, 0.0f);
            break;
        case MeshKind::Capsule:
            RoundBody(m, 0.5f, 0.5f);
            break;
        case MeshKind::Cylinder:
            Cylinder(m);
            break;
        case MeshKind::Plane:
            FlatQuad(m, {5, 0, 0}, {0, 0, 5}, {0, 1, 0});
            break;
        case MeshKind::Quad:
            FlatQuad(m, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
            break;
    }
    return m;
}

}  // namespace rs
