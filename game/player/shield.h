// game/player/shield.h
// The player's shield, with the pose values the touch area and the player
// read for its tweens. Stand-in: the shield issue builds its poses, sparks
// and side guns.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/tween/ease.h"

class Shield : public rs::Component {
public:
    rs::Vec3 Offset{0.35f, 0, 0.1f};              // subtracted from the local position to lower it
    float RotationY = 140;                        // degrees: the lowered rotation is Euler(90, RotationY, 0)
    rs::Ease Ease = rs::Ease::InOutSine;          // every shield tween
    rs::Vec3 shieldoffset{0.1f, -0.56f, 0.702f};  // local position of the side cover
};
