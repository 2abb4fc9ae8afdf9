// game/enemies/one_hit_destroy.cpp
#include "game/enemies/one_hit_destroy.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"

namespace {
// Force per unit of distance between the hit point and the prop's origin.
constexpr float kBreakPush = 500;
}  // namespace

void OneHitDestroy::Start() {
    childCount = transform().childCount();
    meshCol = rs::Ref<rs::MeshCollider>(gameObject().GetComponent<rs::MeshCollider>());
    meshRend = rs::Ref<rs::MeshRenderer>(gameObject().GetComponent<rs::MeshRenderer>());
    rigid = rs::Ref<rs::Rigidbody>(gameObject().GetComponent<rs::Rigidbody>());
    // The four lists run in parallel: slot i holds the parts of child i. Each direct child must
    // carry a mesh collider, a mesh renderer and a rigid body, because Explosion uses all three
    // without a test.
    pieces.assign(static_cast<size_t>(childCount), {});
    piecesMC.assign(static_cast<size_t>(childCount), {});
    piecesMR.assign(static_cast<size_t>(childCount), {});
    piecesRigid.assign(static_cast<size_t>(childCount), {});
    for (int i = 0; i < childCount; ++i) {
        rs::Transform* child = transform().GetChild(i);
        if (!child) continue;
        auto slot = static_cast<size_t>(i);
        pieces[slot] = rs::Ref<rs::Transform>(child);
        piecesMC[slot] = rs::Ref<rs::MeshCollider>(child->gameObject().GetComponent<rs::MeshCollider>());
        piecesMR[slot] = rs::Ref<rs::MeshRenderer>(child->gameObject().GetComponent<rs::MeshRenderer>());
        piecesRigid[slot] = rs::Ref<rs::Rigidbody>(child->gameObject().GetComponent<rs::Rigidbody>());
    }
}

void OneHitDestroy::Explosion(rs::Vec3 hitPoint) {
    // The whole mesh's collider goes off before the pieces' colliders come on, so the pieces do
    // not collide with the shape they fill.
    meshCol->SetEnabled(false);
    meshRend->SetEnabled(false);
    // The push grows with the distance from the hit to the origin: 0.2 units give a force of 100,
    // and a hit exactly at the origin gives none. Every piece gets the same push.
    rs::Vec3 push = (transform().position() - hitPoint) * kBreakPush;
    for (size_t i = 0; i < pieces.size(); ++i) {
        pieces[i]->gameObject().SetTag("InteractiveFurniture");
        piecesMC[i]->SetEnabled(true);
        piecesMR[i]->SetEnabled(true);
        // Must come before AddForce, which has no effect on a kinematic body.
        piecesRigid[i]->SetIsKinematic(false);
        piecesRigid[i]->AddForce(push, rs::ForceMode::Force);
    }
}

// Nothing to edit: Start finds all the parts on the object and its children.
void OneHitDestroy::Fields(rs::TypeBuilder<OneHitDestroy>&) {}

RS_COMPONENT(OneHitDestroy, "OneHitDestroy") { OneHitDestroy::Fields(t); }
