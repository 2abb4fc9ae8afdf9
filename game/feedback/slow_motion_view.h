// game/feedback/slow_motion_view.h
// What slow motion looks like on the HUD: while the game's time scale is
// below 1 (and above 0: a stopped clock is a pause, not slow motion) a
// tinted vignette round the screen's edges and a caption fade in over
// `fadeSeconds` of real time, and fade out again when the time scale comes
// back. The image's and the caption's colours keep their own hue; only their
// alpha is driven, up to `vignetteAlpha` and 1.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class SlowMotionView : public rs::Component {
public:
    rs::Ref<rs::Image> vignette;
    rs::Ref<rs::Text> caption;
    float vignetteAlpha = 0.75f;
    float fadeSeconds = 0.25f;

    void OnEnable() override;
    void Update() override;

    // 0 hidden .. 1 fully shown.
    float shown() const { return shown_; }

    static void Fields(rs::TypeBuilder<SlowMotionView>& t);

private:
    void Show();
    float shown_ = 0;
};
