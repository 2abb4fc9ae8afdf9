// game/feedback/directional_indicator_slider.cpp
#include "game/feedback/directional_indicator_slider.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"

void DirectionalIndicator_Slider::Awake() { slider = rs::Ref<rs::Slider>(gameObject().GetComponent<rs::Slider>()); }

void DirectionalIndicator_Slider::SetValue(int value) {
    // The sign comes from toIncrease: a value of 30 sets 30 while it is true and -30 while it is
    // false. Awake must have found the slider first.
    slider.checked()->SetValue(toIncrease ? static_cast<float>(value) : -static_cast<float>(value));
}

// Affects later SetValue calls only; the slider keeps its present value until then.
void DirectionalIndicator_Slider::ChangeDirection() { toIncrease = !toIncrease; }

void DirectionalIndicator_Slider::Fields(rs::TypeBuilder<DirectionalIndicator_Slider>& t) {
    // Only operations are registered, as the slider is looked up in Awake.
    t.operation("SetValue", &DirectionalIndicator_Slider::SetValue)
        .operation("ChangeDirection", &DirectionalIndicator_Slider::ChangeDirection);
}

RS_COMPONENT(DirectionalIndicator_Slider, "DirectionalIndicator_Slider") { DirectionalIndicator_Slider::Fields(t); }
