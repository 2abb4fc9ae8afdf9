// engine/physics/mesh_collider.cpp
#include "engine/physics/mesh_collider.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/physics/private/world.h"

namespace rs {

namespace {
// Supplies mesh geometry to the physics world from one of two sources: a provider shared by all
// mesh colliders, or the collider's own points and triangles when there is no provider or it
// returns false. Installing a provider queues nothing, so a collider already described needs
// RefreshMesh or another shape change to use it.
MeshCollider::MeshProvider g_provider = nullptr;
}

void MeshCollider::SetMeshProvider(MeshProvider provider) { g_provider = provider; }

void MeshCollider::SetConvex(bool convex) {
    if (convex_ == convex) return;
    convex_ = convex;
    ShapeChanged();
}

// There is no equality test here or in SetTriangles, so even identical data calls ShapeChanged.
void MeshCollider::SetPoints(std::vector<Vec3> points) {
    points_ = std::move(points);
    ShapeChanged();
}

void MeshCollider::SetTriangles(std::vector<int> triangles) {
    triangles_ = std::move(triangles);
    ShapeChanged();
}

void MeshCollider::DescribeShape(phys::ShapeDesc& out, const Vec3& scale, bool inDynamicBody) const {
    out.points.clear();
    out.indices.clear();
    if (!g_provider || !g_provider(gameObject(), out.points, out.indices)) {
        out.points = points_;
        // Every negative index becomes UINT32_MAX, and its entry is kept so that the later indices
        // stay grouped in threes.
        for (int i : triangles_) out.indices.push_back(i < 0 ? UINT32_MAX : static_cast<uint32_t>(i));
    }
    // Scale (-1, 1, 1) has a negative product and needs the swap below; (-1, -1, 1) is a half turn
    // and keeps its winding.
    for (Vec3& p : out.points) p *= scale;
    // A mirrored scale turns the winding inside out.
    if (scale.x * scale.y * scale.z < 0)
        for (size_t i = 0; i + 2 < out.indices.size(); i += 3)
            std::swap(out.indices[i + 1], out.indices[i + 2]);
    // Fewer than three indices make no triangle, so points alone give a hull even when convex_ is
    // false.
    bool hull = convex_ || inDynamicBody || out.indices.size() < 3;
    out.kind = out.points.empty() ? phys::ShapeKind::None
                                  : (hull ? phys::ShapeKind::ConvexHull : phys::ShapeKind::TriangleMesh);
}

}  // namespace rs

RS_COMPONENT(rs::MeshCollider, "MeshCollider") {
    using C = rs::MeshCollider;
    t.property<bool>(
         "isTrigger", [](const C& c) { return c.isTrigger(); }, [](C& c, bool v) { c.SetIsTrigger(v); })
        .property<bool>(
            "convex", [](const C& c) { return c.convex(); }, [](C& c, bool v) { c.SetConvex(v); })
        .property<std::vector<rs::Vec3>>(
            "points", [](const C& c) { return c.points(); },
            [](C& c, std::vector<rs::Vec3> v) { c.SetPoints(std::move(v)); })
        .property<std::vector<int>>(
            "triangles", [](const C& c) { return c.triangles(); },
            [](C& c, std::vector<int> v) { c.SetTriangles(std::move(v)); });
}
