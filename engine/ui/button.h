// engine/ui/button.h
// A button: a press that is released over the same button clicks it. A
// click raises onClick (callbacks added in code) and then runs onClickCalls
// (operations bound in scene files under "onClick"), each behind the
// engine's failure boundary. The button is pressed through a graphic on its
// object or below it (its image, its label); one without any graphic is
// pressed over its own rectangle.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/reflect.h"

namespace rs {

class Button : public Component {
public:
    // Every enabled button on an active object, kept by the engine.
    using EnabledSetOf = Button;

    Event<> onClick{"Button.onClick"};
    BoundCalls onClickCalls;
    // A button that is not interactable takes presses but never clicks.
    bool interactable = true;

    // Clicks the button as a release over it does (when interactable,
    // active and enabled).
    void Click();
};

}  // namespace rs
