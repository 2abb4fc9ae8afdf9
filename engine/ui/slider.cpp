// engine/ui/slider.cpp
#include "engine/ui/slider.h"

#include "engine/core/reflect.h"

namespace rs {

// Keeps a value within a range and shows it as an image's fill. Range changes leave the stored
// number alone and reading clamps it, so widening the range again brings the old value back. The
// setters refresh the image; only SetValue raises the event.
float Slider::value() const {
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    return Mathf::Clamp(value_, lo, hi);
}

void Slider::SetValue(float v) {
    // Both sides of the comparison are clamped: at 1 in a 0..1 range, SetValue(5) stores 1 and
    // raises nothing.
    float before = value();
    value_ = v;
    value_ = value();
    UpdateVisual();
    // Comes last, so listeners already see the new value and fill.
    if (value_ != before) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    if (maxValue_ == minValue_) return 0;
    return Mathf::InverseLerp(minValue_, maxValue_, value());
}

void Slider::SetNormalizedValue(float t) {
    // A reversed range works too: from 10 to 0, 0.25 gives 7.5.
    SetValue(Mathf::LerpUnclamped(minValue_, maxValue_, Mathf::Clamp01(t)));
}

void Slider::SetMinValue(float v) {
    minValue_ = v;
    UpdateVisual();
}

void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    UpdateVisual();
}

void Slider::UpdateVisual() {
    if (Image* img = fillImage.get()) img->SetFillAmount(normalizedValue());
}

// Files set the stored values as they are; the value is clamped when read,
// so the order of the keys does not matter.
struct SliderFields {
    static void Register(TypeBuilder<Slider>& t) {
        t.property<float>(
             "minValue", [](const Slider& s) { return s.minValue_; },
             [](Slider& s, float v) { s.minValue_ = v; })
            .property<float>(
                "maxValue", [](const Slider& s) { return s.maxValue_; },
                [](Slider& s, float v) { s.maxValue_ = v; })
            .property<float>(
                "value", [](const Slider& s) { return s.value(); }, [](Slider& s, float v) { s.value_ = v; })
            .field("fillImage", &Slider::fillImage);
    }
};

RS_COMPONENT(Slider, "Slider") { SliderFields::Register(t); }

}  // namespace rs
