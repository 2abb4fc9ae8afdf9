// game/enemies/helicopter.h
// The helicopter of the win view: spins its rotors every frame, plays its
// scripted "Helicopter" animation and, from the first frame that state is
// no longer playing, flies straight on along its forward direction for good.
// Both amounts are per frame, not per second.
#pragma once

#include <string_view>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/math/math.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class Helicopter : public rs::Component {
public:
    void Start() override;
    void Update() override;

    // The animation controller's current state on its first layer has that name.
    bool IsAnimationPlaying(std::string_view animationName) const;

    static void Fields(rs::TypeBuilder<Helicopter>& t);

private:
    rs::Ref<rs::Transform> upperPropeller;
    rs::Ref<rs::Transform> backPropeller;
    float rotateSpeed = 0;  // degrees per frame
    float moveSpeed = 0;    // world units per frame
    rs::Vec3 propellerTopRotation{0, 0, 1};
    rs::Vec3 propellerBackRotation{0, 1, 0};
    rs::Ref<rs::Animator> anim;
};
