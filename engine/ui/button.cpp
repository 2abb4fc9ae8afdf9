// engine/ui/button.cpp
#include "engine/ui/button.h"

#include "engine/core/engine.h"

namespace rs {

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // Code callbacks and bound operations fail separately: a broken bound
    // call does not hide the code's, nor the other way round.
    Engine::Guard("onClick", this, [this] { onClick.Invoke(); });
    if (alive() && !onClickCalls.empty()) Engine::Guard("onClick", this, [this] { onClickCalls.Invoke(); });
}

RS_COMPONENT(Button, "Button") {
    t.field("onClick", &Button::onClickCalls)
        .field("interactable", &Button::interactable)
        .operation("Click", &Button::Click);
}

}  // namespace rs
