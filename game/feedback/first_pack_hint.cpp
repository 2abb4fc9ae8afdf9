// game/feedback/first_pack_hint.cpp
#include "game/feedback/first_pack_hint.h"

#include <cctype>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/io/player_prefs.h"
#include "game/player/shooting.h"

namespace {
struct Part {
    int bit;
    const char* text;
};
constexpr Part kParts[] = {{FirstPackHint::kDrag, "drag to aim"},
                           {FirstPackHint::kHold, "hold to fire"},
                           {FirstPackHint::kRelease, "release to hide"}};
}  // namespace

std::string FirstPackHint::TextFor(int done) {
    std::string out;
    for (const Part& p : kParts) {
        if (done & p.bit) continue;
        if (!out.empty()) out += " \xC2\xB7 ";  // a middle dot between parts
        out += p.text;
    }
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

void FirstPackHint::OnEnable() {
    // Only the three bits count: a stored value from elsewhere cannot hide
    // a part that was never done, nor show one twice.
    done_ = rs::PlayerPrefs::GetInt(kPrefsKey, 0) & kAll;
    wasDown_ = false;
    dragged_ = 0;
    lastBullets_ = area ? area->CurrentBulletsCount() : 0;
    if (label) label->text = TextFor(done_);
    shown_ = true;  // so Show(false) below always hides
    Show(false);
}

void FirstPackHint::Update() {
    if (done_ == kAll) {
        Show(false);
        return;
    }
    const Shooting::State s = area->state();
    const rs::Vec3 p3 = area->Crosshair->transform().position();
    const rs::Vec2 crosshair{p3.x, p3.y};
    const int bullets = s._currentBulletsCount;
    if (!s.untouchable) {
        if (s.pointerDown && wasDown_) {
            dragged_ += std::hypot(crosshair.x - lastCrosshair_.x, crosshair.y - lastCrosshair_.y);
            if (dragged_ >= dragPixels) Done(kDrag);
        }
        if (s.pointerDown && bullets < lastBullets_) Done(kHold);
        if (wasDown_ && !s.pointerDown) Done(kRelease);
    }
    wasDown_ = s.pointerDown;
    lastBullets_ = bullets;
    lastCrosshair_ = crosshair;
    Show(!s.untouchable && done_ != kAll);
}

void FirstPackHint::Done(int part) {
    if (done_ & part) return;
    done_ |= part;
    rs::PlayerPrefs::SetInt(kPrefsKey, done_);
    if (label) label->text = TextFor(done_);
}

void FirstPackHint::Show(bool on) {
    if (on == shown_) return;
    shown_ = on;
    if (label) label->SetEnabled(on);
    if (backdrop) backdrop->SetEnabled(on);
}

void FirstPackHint::Fields(rs::TypeBuilder<FirstPackHint>& t) {
    t.field("area", &FirstPackHint::area)
        .field("label", &FirstPackHint::label)
        .field("backdrop", &FirstPackHint::backdrop)
        .field("dragPixels", &FirstPackHint::dragPixels)
        .min(0)
        .max(10000);
}

RS_COMPONENT(FirstPackHint, "FirstPackHint") { FirstPackHint::Fields(t); }
