// game/enemies/fatal_hit.cpp
#include "game/enemies/fatal_hit.h"

#include "engine/core/reflect.h"
#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

void FatalHit::OnFatalHit(rs::Transform& target) {
    rs::Ref<rs::Rigidbody> body(target.gameObject().GetComponent<rs::Rigidbody>());
    body->SetConstraints(rs::RigidbodyConstraints::None);
    // Up weighs twice as much as back: for a forward of (0, 0, 1) the sum (0, 2, -1) normalizes to
    // about (0, 0.89, -0.45). Normalizing leaves the strength to force alone.
    rs::Vec3 direction = rs::Normalized(-target.forward() + rs::kUp * 2.0f);
    body->AddForce(direction * force, rs::ForceMode::Impulse);
}

RS_COMPONENT(FatalHit, "FatalHit") {
    t.field("force", &FatalHit::force).operation("OnFatalHit", &FatalHit::OnFatalHit);
}
