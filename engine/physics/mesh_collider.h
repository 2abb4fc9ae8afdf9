// engine/physics/mesh_collider.h
// A collider shaped by a mesh: the convex hull of its points (`convex`), or
// the triangle mesh itself. A triangle mesh cannot move under forces, so in
// a body that is not kinematic it falls back to the hull.
//
// The geometry comes from the object's mesh when a mesh provider knows one
// (the drawing module installs the provider), else from the `points` and
// `triangles` fields (three point indices per triangle, wound so that
// cross(b - a, c - a) points out of the surface; rays do not hit a
// triangle from behind). Points are in the object's own frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/collider.h"

namespace rs {

class GameObject;

class MeshCollider final : public Collider {
public:
    // Fills points and triangle indices from the object's mesh; false when
    // the object has none.
    using MeshProvider = bool (*)(const GameObject& object, std::vector<Vec3>& points,
                                  std::vector<uint32_t>& triangles);
    static void SetMeshProvider(MeshProvider provider);

    bool convex() const { return convex_; }
    void SetConvex(bool convex);
    const std::vector<Vec3>& points() const { return points_; }
    void SetPoints(std::vector<Vec3> points);
    const std::vector<int>& triangles() const { return triangles_; }
    void SetTriangles(std::vector<int> triangles);
    // Reads the mesh again (after the object's mesh changed).
    void RefreshMesh() { ShapeChanged(); }

protected:
    void DescribeShape(phys::ShapeDesc& out, const Vec3& scale, bool inDynamicBody) const override;
    bool ShapeDependsOnBodyKind() const override { return !convex_; }

private:
    bool convex_ = false;
    std::vector<Vec3> points_;
    std::vector<int> triangles_;
};

}  // namespace rs
