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

MeshData BuildMesh(MeshKind kind);

}  // namespace rs
