// engine/render/mesh_builder.h
// Geometry of the built-in meshes (positions and normals, indexed
// triangles), sized as MeshKind describes. Every triangle is wound so that
// cross(b - a, c - a) points along its outward normal; the renderer's
// front-face setting follows from the left-handed view.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/renderer.h"

namespace rs {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

// How finely round meshes (sphere, capsule, cylinder, cone) are cut: facets
// around the Y axis and rings from a pole to the equator. Boxes, planes and
// quads have one shape whatever the detail.
struct MeshDetail {
    int segments = 32;
    int hemisphereRings = 8;
};
// The meshes drawn into the sun's shadow map: a quarter of a sphere's
// triangles, half a cylinder's, since a shadow is a filtered blot and its
// outline needs no more. Every vertex is one of the default mesh's (16 of
// 32 segments, 4 of 8 rings), so the coarse shape lies inside the fine one
// and a lit face never falls in its own shadow.
inline constexpr MeshDetail kShadowMeshDetail{16, 4};

MeshData BuildMesh(MeshKind kind, const MeshDetail& detail = {});

}  // namespace rs
