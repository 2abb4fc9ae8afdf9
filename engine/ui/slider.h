// engine/ui/slider.h
// A slider: a value between a minimum and a maximum, shown by a filled
// image whose fill amount is the value's fraction of the range. The value
// always reads inside the range, even when the range is changed after it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"

namespace rs {

class Slider : public Component {
public:
    // The image that shows the value (filled type); may be empty.
    Ref<Image> fillImage;
    // Raised with the new value when SetValue changes it.
    Event<float> onValueChanged{"Slider.onValueChanged"};

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    // Clamped to the range.
    float value() const;
    void SetValue(float v);
    // The value's fraction of the range, 0..1 (0 for an empty range).
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnEnable() override { UpdateVisual(); }

private:
    friend struct SliderFields;
    void UpdateVisual();

    float minValue_ = 0;
    float maxValue_ = 1;
    float value_ = 0;  // as stored; read through value(), clamped
};

}  // namespace rs
