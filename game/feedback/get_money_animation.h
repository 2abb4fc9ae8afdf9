// game/feedback/get_money_animation.h
// The root of the money-flight template. Stand-in: the money-flight issue
// builds the coin flight and runs the callback when its time is up; until
// then Initialize does nothing (and is virtual so tests can run the
// callback themselves).
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/transform.h"

class GetMoneyAnimation : public rs::Component {
public:
    virtual void Initialize(rs::Transform& /*target*/, std::function<void()> /*callback*/) {}
};
