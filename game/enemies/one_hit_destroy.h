// game/enemies/one_hit_destroy.h
// A breakable prop: one whole mesh with a collider, plus one child per piece
// (hidden, colliders off, bodies kinematic). The first hit hides the whole
// mesh and lets the pieces loose, pushed along the line from the hit point
// through the prop's origin; loose pieces are "InteractiveFurniture" that
// later bullets push about. Before the first frame it collects its pieces.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class OneHitDestroy : public rs::Component {
public:
    void Start() override;
    // Breaks the prop; hitPoint is the world point the projectile met.
    void Explosion(rs::Vec3 hitPoint);

    static void Fields(rs::TypeBuilder<OneHitDestroy>& t);

private:
    std::vector<rs::Ref<rs::Transform>> pieces;
    std::vector<rs::Ref<rs::MeshCollider>> piecesMC;
    std::vector<rs::Ref<rs::MeshRenderer>> piecesMR;
    rs::Ref<rs::MeshCollider> meshCol;
    rs::Ref<rs::MeshRenderer> meshRend;
    rs::Ref<rs::Rigidbody> rigid;  // looked up, not used
    std::vector<rs::Ref<rs::Rigidbody>> piecesRigid;
    int childCount = 0;
};
