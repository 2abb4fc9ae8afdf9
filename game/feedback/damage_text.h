// game/feedback/damage_text.h
// One damage number: shows a text the caller formats, in the caller's
// colour, and plays the animation state "DamageAnim" from its start. Placed
// on a world-space canvas it faces the camera.
#pragma once

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/text.h"

class DamageText : public rs::Component {
public:
    // Editor values.
    rs::Ref<rs::Animator> animator;
    rs::Ref<rs::Text> damageText;

    void SetUpDamageText(const std::string& text, rs::Color color);
};
