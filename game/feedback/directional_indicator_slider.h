// game/feedback/directional_indicator_slider.h
// Writes whole-number values into the slider on its own object, negated
// until ChangeDirection flips the sign. Scene content calls both through
// bound operations.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/ui/slider.h"

class DirectionalIndicator_Slider : public rs::Component {
public:
    void Awake() override;
    static void Fields(rs::TypeBuilder<DirectionalIndicator_Slider>& t);

private:
    void SetValue(int value);
    void ChangeDirection();

    rs::Ref<rs::Slider> slider;
    bool toIncrease = false;  // true: values as given; false: negated
};
