// engine/ui/graphic.h
// The base of drawn screen controls (images and labels): a colour with
// alpha and whether the control takes presses. A control is drawn and
// pressed only while its object is active and the component enabled.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace rs {

class RectTransform;

class Graphic : public Component {
public:
    // Every enabled image and label on an active object, kept by the engine
    // (what the UI system draws and presses, without walking the scene).
    using EnabledSetOf = Graphic;

    Color color{1, 1, 1, 1};
    // Takes presses (and hides the controls under it from them).
    bool raycastTarget = true;

    // The RectTransform on the same object, or null.
    RectTransform* rectTransform() const;
};

}  // namespace rs
