// game/enemies/helicopter.cpp
#include "game/enemies/helicopter.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"

void Helicopter::Start() { anim = rs::Ref<rs::Animator>(gameObject().GetComponent<rs::Animator>()); }

bool Helicopter::IsAnimationPlaying(std::string_view animationName) const {
    return anim->GetCurrentAnimatorStateInfo(0).IsName(animationName);
}

void Helicopter::Update() {
    upperPropeller->Rotate(propellerTopRotation * rotateSpeed);
    backPropeller->Rotate(propellerBackRotation * rotateSpeed);
    if (IsAnimationPlaying("Helicopter")) return;
    if (anim->enabled() && rs::Trace::Enabled())
        rs::Trace::Emit("helicopter", {{"event", "fly"}, {"path", gameObject().name()}});
    anim->SetEnabled(false);
    transform().SetPosition(transform().position() + transform().forward() * moveSpeed);
}

void Helicopter::Fields(rs::TypeBuilder<Helicopter>& t) {
    t.field("upperPropeller", &Helicopter::upperPropeller)
        .field("backPropeller", &Helicopter::backPropeller)
        .field("rotateSpeed", &Helicopter::rotateSpeed)
        .field("moveSpeed", &Helicopter::moveSpeed);
}

RS_COMPONENT(Helicopter, "Helicopter") { Helicopter::Fields(t); }
