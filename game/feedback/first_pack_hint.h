// game/feedback/first_pack_hint.h
// How to play, said once: over the first fight a label reads
// "Drag to aim · hold to fire · release to hide" until the player has done
// each of the three on the touch area. Each part leaves the label as it is
// done; the parts done are kept in the stored setting "FirstPackHint" (bit 1
// drag, 2 hold, 4 release), so a part learnt stays learnt across launches
// and the label never shows again once all three are.
//
// It watches the touch area's state every frame and shows only while the
// area is touchable (a shooting phase): a drag is the crosshair moved by at
// least `dragPixels` while the finger is down, a hold is a shot fired while
// it is down, a release is the finger lifted.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

class Shooting;
namespace rs {
template <class T>
class TypeBuilder;
}

class FirstPackHint : public rs::Component {
public:
    rs::Ref<Shooting> area;
    rs::Ref<rs::Text> label;
    rs::Ref<rs::Image> backdrop;  // optional
    float dragPixels = 40;

    static constexpr const char* kPrefsKey = "FirstPackHint";
    static constexpr int kDrag = 1, kHold = 2, kRelease = 4, kAll = 7;

    void OnEnable() override;
    void Update() override;

    // Parts done so far (kDrag | kHold | kRelease).
    int done() const { return done_; }
    bool shown() const { return shown_; }
    // The label's text for the parts not yet done ("" when all are).
    static std::string TextFor(int done);

    static void Fields(rs::TypeBuilder<FirstPackHint>& t);

private:
    void Done(int part);
    void Show(bool on);

    int done_ = 0;
    bool shown_ = false;
    bool wasDown_ = false;
    int lastBullets_ = 0;
    float dragged_ = 0;
    rs::Vec2 lastCrosshair_{0, 0};
};
