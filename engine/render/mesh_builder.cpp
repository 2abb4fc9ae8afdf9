// engine/render/mesh_builder.cpp
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace rs {

namespace {


// Builds the vertices and triangles of the built-in meshes on the CPU. BuildMesh limits the detail
// and picks a shape function; the shape functions append vertices with their normals through
// AddVertex and join them by index through AddQuad and AddTriangle. AddTriangle alone decides the
// winding, from the normals of its three vertices, so a shape can list corners in either direction
// but must add the vertices, with outward normals, before the triangles that use them.
void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    const Vec3& pa = m.vertices[a].position;
    const Vec3& pb = m.vertices[b].position;
    const Vec3& pc = m.vertices[c].position;
    Vec3 n = glm::cross(pb - pa, pc - pa);
    // The length of n is twice the triangle's area. Where two corners coincide, as in a pole ring,
    // it is about 0 and the triangle is dropped.
    if (glm::dot(n, n) < 1e-12f) return;  // pole and seam slivers
    Vec3 outward = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    // The plane's corners run along x and then z, whose cross product is -y, while its normal is
    // +y: the dot product is negative and two corners change places.
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Corners go round the outline, in either direction; the two triangles share the diagonal from a
// to c.
void AddQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

// Returns the new vertex's index. Equal vertices are not merged, so faces that meet at an edge can
// keep their own normals.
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
    // Four vertices a face, 24 in all, since a corner needs a different normal on each of its
    // three faces.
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
void RoundBody(MeshData& m, float radius, float halfGap, const MeshDetail& detail) {
    const int segments = detail.segments, hemisphereRings = detail.hemisphereRings;
    const int rings = hemisphereRings * 2 + 2;  // the equator appears once per half
    std::vector<uint32_t> ringStart;
    for (int half = 0; half < 2; ++half) {
        for (int r = 0; r <= hemisphereRings; ++r) {
            // Upper half: latitude 90 -> 0; lower half: 0 -> -90.
            float t = float(r) / float(hemisphereRings);
            // With 8 rings, r = 4 gives t = 0.5: latitude 45 degrees in the upper half and -45 in
            // the lower.
            float lat = half == 0 ? (1.0f - t) * kPi * 0.5f : -t * kPi * 0.5f;
            float yOffset = half == 0 ? halfGap : -halfGap;
            ringStart.push_back(uint32_t(m.vertices.size()));
            // The first column is repeated at the end, so the quads below can use a + 1 without
            // wrapping round.
            for (int s = 0; s <= segments; ++s) {
                float lon = float(s) / float(segments) * 2.0f * kPi;
                Vec3 n{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
                AddVertex(m, n * radius + Vec3{0, yOffset, 0}, n);
            }
        }
    }
    // The band between the two equator rings is the capsule's straight side. In a sphere both
    // rings lie at the same height, so its triangles have no area and AddTriangle drops them.
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            uint32_t a = ringStart[size_t(r)] + uint32_t(s);
            uint32_t b = ringStart[size_t(r + 1)] + uint32_t(s);
            AddQuad(m, a, a + 1, b + 1, b);
        }
    }
}

void Cylinder(MeshData& m, int segments) {
    const float radius = 0.5f, halfHeight = 1.0f;
    uint32_t side = uint32_t(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float lon = float(s) / float(segments) * 2.0f * kPi;
        Vec3 n{std::cos(lon), 0, std::sin(lon)};
        AddVertex(m, n * radius + Vec3{0, halfHeight, 0}, n);
        AddVertex(m, n * radius - Vec3{0, halfHeight, 0}, n);
    }
    for (int s = 0; s < segments; ++s) {
        // Vertices lie in pairs, top then bottom, so a + 2 is the next top one and a + 1 the
        // bottom one below a.
        uint32_t a = side + uint32_t(2 * s);
        AddQuad(m, a, a + 2, a + 3, a + 1);
    }
    // The caps repeat the rim's positions with vertical normals; sharing the side's vertices would
    // shade the rim as if it were round.
    for (float y : {halfHeight, -halfHeight}) {
        Vec3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        uint32_t centre = AddVertex(m, {0, y, 0}, n);
        for (int s = 0; s <= segments; ++s) {
            float lon = float(s) / float(segments) * 2.0f * kPi;
            AddVertex(m, {std::cos(lon) * radius, y, std::sin(lon) * radius}, n);
        }
        for (int s = 0; s < segments; ++s)
            AddTriangle(m, centre, centre + 1 + uint32_t(s), centre + 2 + uint32_t(s));
    }
}

// Base radius 0.5 at y = -1, apex at y = +1. Each side facet gets its own
// apex vertex so the normals there point the facet's way.
void Cone(MeshData& m, int segments) {
    const float radius = 0.5f, halfHeight = 1.0f;
    auto sideNormal = [&](float lon) {
        // At right angles to the slope, which runs 0.5 in while it climbs 2: the normal has 2
        // parts outward to 0.5 up, about (0.97, 0.24) once normalized.
        return Normalized(Vec3{std::cos(lon) * 2 * halfHeight, radius, std::sin(lon) * 2 * halfHeight});
    };
    for (int s = 0; s < segments; ++s) {
        float lon0 = float(s) / float(segments) * 2.0f * kPi;
        float lon1 = float(s + 1) / float(segments) * 2.0f * kPi;
        uint32_t a = AddVertex(m, {std::cos(lon0) * radius, -halfHeight, std::sin(lon0) * radius}, sideNormal(lon0));
        uint32_t b = AddVertex(m, {std::cos(lon1) * radius, -halfHeight, std::sin(lon1) * radius}, sideNormal(lon1));
        uint32_t apex = AddVertex(m, {0, halfHeight, 0}, sideNormal((lon0 + lon1) * 0.5f));
        AddTriangle(m, a, b, apex);
    }
    uint32_t centre = AddVertex(m, {0, -halfHeight, 0}, {0, -1, 0});
    for (int s = 0; s <= segments; ++s) {
        float lon = float(s) / float(segments) * 2.0f * kPi;
        AddVertex(m, {std::cos(lon) * radius, -halfHeight, std::sin(lon) * radius}, {0, -1, 0});
    }
    for (int s = 0; s < segments; ++s) AddTriangle(m, centre, centre + 1 + uint32_t(s), centre + 2 + uint32_t(s));
}

// A unit cube with edges rounded to `radius`: each face a grid whose outer
// rows bend round the edge. A grid point q on the cube's surface moves to
// c + r * normalize(q - c), c being q clamped into the inner box; the bend
// rows sit where the normal has turned 22.5 and 45 degrees, so two faces
// meet at 45 degrees along each edge with matching vertices.
void RoundedBox(MeshData& m, float radius) {
    const float inner = 0.5f - radius;
    // For a radius of 0.1, inner is 0.4 and bend about 0.441: the offset from the inner box is
    // then (0.1, 0.041), an angle of 22.5 degrees.
    const float bend = inner + radius * std::tan(22.5f * kDeg2Rad);
    const float steps[] = {-0.5f, -bend, -inner, inner, bend, 0.5f};
    constexpr int kSteps = 6;
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Face& f : faces) {
        uint32_t base = uint32_t(m.vertices.size());
        for (int j = 0; j < kSteps; ++j)
            for (int i = 0; i < kSteps; ++i) {
                Vec3 q = f.n * 0.5f + f.u * steps[i] + f.v * steps[j];
                // On the flat middle only the face's own axis is clamped, which leaves the face
                // normal; near an edge two axes are, and at a corner three. The radius must be
                // above 0, or q - c has no direction.
                Vec3 c = glm::clamp(q, Vec3(-inner), Vec3(inner));
                Vec3 n = Normalized(q - c);
                AddVertex(m, c + n * radius, n);
            }
        for (int j = 0; j + 1 < kSteps; ++j)
            for (int i = 0; i + 1 < kSteps; ++i) {
                // Grid points are stored row by row, so adding kSteps moves to the next row. Each
                // face has 36 vertices and 25 quads.
                uint32_t a = base + uint32_t(j * kSteps + i);
                AddQuad(m, a, a + 1, a + 1 + kSteps, a + kSteps);
            }
    }
}

// u and v are half the sides, centred on the origin: the plane's 5 and 5 make it 10 by 10. It has
// one face, seen from the side n points to.
void FlatQuad(MeshData& m, const Vec3& u, const Vec3& v, const Vec3& n) {
    uint32_t a = AddVertex(m, -u - v, n);
    uint32_t b = AddVertex(m, u - v, n);
    uint32_t c = AddVertex(m, u + v, n);
    uint32_t d = AddVertex(m, -u + v, n);
    AddQuad(m, a, b, c, d);
}

}  // namespace

MeshData BuildMesh(MeshKind kind, const MeshDetail& requested) {
    MeshDetail detail;
    // Fewer than 3 segments enclose no volume, and 0 rings would divide by zero in RoundBody.
    detail.segments = std::max(requested.segments, 3);
    detail.hemisphereRings = std::max(requested.hemisphereRings, 1);
    MeshData m;
    switch (kind) {
        case MeshKind::Cube:
            Box(m);
            break;
        case MeshKind::Sphere:
            RoundBody(m, 0.5f, 0.0f, detail);
            break;
        case MeshKind::Capsule:
            RoundBody(m, 0.5f, 0.5f, detail);
            break;
        case MeshKind::Cylinder:
            Cylinder(m, detail.segments);
            break;
        case MeshKind::Plane:
            FlatQuad(m, {5, 0, 0}, {0, 0, 5}, {0, 1, 0});
            break;
        case MeshKind::Quad:
            FlatQuad(m, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
            break;
        case MeshKind::Cone:
            Cone(m, detail.segments);
            break;
        case MeshKind::RoundedBox:
            RoundedBox(m, 0.1f);
            break;
    }
    return m;
}

}  // namespace rs
