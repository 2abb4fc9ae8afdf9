// engine/physics/private/shapes.cpp
// Bullet shapes for the collider kinds, with the volume, centroid and
// inertia per kilogram that a body needs to share its mass among several
// colliders. Sizes are clamped to a millimetre-ish floor so a flat box or a
// zero radius never gives Bullet a degenerate shape.
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>

#include "engine/physics/private/world.h"

namespace rs::phys {

namespace {

constexpr float kMinSize = 1e-4f;
// Boxes keep their margin inside their faces, but their edges are rounded
// by it for rays and contacts: a centimetre keeps that small.
constexpr float kBoxMargin = 0.01f;
constexpr float kHullShrink = 0.01f;  // hulls are shrunk by their margin so faces stay where they are

void FromAabb(Collider& c) {
    btTransform id;
    id.setIdentity();
    btVector3 mn, mx;
    c.shape->getAabb(id, mn, mx);
    Vec3 size = glm::max(FromBt(mx - mn), Vec3(kMinSize));
    c.volume = size.x * size.y * size.z;
    c.centroid = FromBt((mn + mx) * 0.5f);
    Vec3 h = size * 0.5f;
    c.unitInertia = Vec3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) / 3.0f;
}

void BuildHull(Collider& c, const std::vector<Vec3>& points) {
    std::vector<float> coords;
    coords.reserve(points.size() * 3);
    for (const Vec3& p : points) {
        coords.push_back(p.x);
        coords.push_back(p.y);
        coords.push_back(p.z);
    }
    btConvexHullComputer hull;
    btScalar shrink =
        hull.compute(coords.data(), 3 * sizeof(float), static_cast<int>(points.size()), kHullShrink, 0.25f);
    if (hull.vertices.size() < 4) {
        // Flat or degenerate: a hull of the raw points with a small margin.
        auto* shape = new btConvexHullShape();
        for (const Vec3& p : points) shape->addPoint(ToBt(p), false);
        shape->recalcLocalAabb();
        shape->setMargin(kMinSize * 10);
        c.shape.reset(shape);
        FromAabb(c);
        return;
    }
    auto* shape = new btConvexHullShape();
    for (int i = 0; i < hull.vertices.size(); ++i) shape->addPoint(hull.vertices[i], false);
    shape->recalcLocalAabb();
    shape->setMargin(shrink > 0 ? shrink : kMinSize * 10);
    shape->initializePolyhedralFeatures();
    c.shape.reset(shape);
    FromAabb(c);
}

void BuildTriangleMesh(Collider& c, const ShapeDesc& d) {
    c.meshVertices.clear();
    c.meshIndices.clear();
    for (const Vec3& p : d.points) {
        c.meshVertices.push_back(p.x);
        c.meshVertices.push_back(p.y);
        c.meshVertices.push_back(p.z);
    }
    const auto n = static_cast<uint32_t>(d.points.size());
    for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
        uint32_t a = d.indices[i], b = d.indices[i + 1], e = d.indices[i + 2];
        if (a >= n || b >= n || e >= n) continue;  // a broken triangle is left out
        c.meshIndices.push_back(static_cast<int>(a));
        c.meshIndices.push_back(static_cast<int>(b));
        c.meshIndices.push_back(static_cast<int>(e));
    }
    if (c.meshIndices.empty()) return;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(c.meshIndices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(c.meshIndices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(d.points.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(c.meshVertices.data());
    part.m_vertexStride = 3 * sizeof(btScalar);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    c.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
    c.meshInterface->addIndexedMesh(part, PHY_INTEGER);
    c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshInterface.get(), true);
    FromAabb(c);
}

}  // namespace

void BuildShape(Collider& c, const ShapeDesc& d) {
    c.shape.reset();
    c.meshInterface.reset();
    c.kind = d.kind;
    c.volume = 0;
    c.centroid = Vec3(0);
    c.unitInertia = Vec3(0);
    switch (d.kind) {
        case ShapeKind::None:
            return;
        case ShapeKind::Box: {
            Vec3 h = glm::max(glm::abs(d.halfExtents), Vec3(kMinSize));
            auto shape = std::make_unique<btBoxShape>(ToBt(h));
            // The margin lies inside the faces; it may not exceed the thinnest half extent.
            shape->setMargin(std::min(kBoxMargin, std::min(h.x, std::min(h.y, h.z))));
            c.shape = std::move(shape);
            c.volume = 8 * h.x * h.y * h.z;
            c.unitInertia = Vec3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) / 3.0f;
            return;
        }
        case ShapeKind::Sphere: {
            float r = std::max(std::abs(d.radius), kMinSize);
            c.shape = std::make_unique<btSphereShape>(r);
            c.volume = 4.0f / 3.0f * kPi * r * r * r;
            c.unitInertia = Vec3(0.4f * r * r);
            return;
        }
        case ShapeKind::Capsule: {
            float r = std::max(std::abs(d.radius), kMinSize);
            // Bullet's height is the distance between the cap centres.
            float mid = std::max(std::abs(d.height) - 2 * r, 0.0f);
            if (d.axis == 0)
                c.shape = std::make_unique<btCapsuleShapeX>(r, mid);
            else if (d.axis == 2)
                c.shape = std::make_unique<btCapsuleShapeZ>(r, mid);
            else
                c.shape = std::make_unique<btCapsuleShape>(r, mid);
            c.volume = kPi * r * r * mid + 4.0f / 3.0f * kPi * r * r * r;
            btVector3 inertia;
            c.shape->calculateLocalInertia(1, inertia);
            c.unitInertia = FromBt(inertia);
            return;
        }
        case ShapeKind::ConvexHull:
            if (d.points.empty()) {
                c.kind = ShapeKind::None;
                return;
            }
            BuildHull(c, d.points);
            return;
        case ShapeKind::TriangleMesh:
            BuildTriangleMesh(c, d);
            if (!c.shape) c.kind = ShapeKind::None;
            return;
    }
}

}  // namespace rs::phys
