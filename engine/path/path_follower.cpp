// engine/path/path_follower.cpp
#include "engine/path/path_follower.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace rs {

RS_ENUM(PathWrapMode, "PathWrapMode", {"Stop", 0}, {"Loop", 1});

// The private ride state is not registered. A `percent` set through these fields is noticed by
// Update, which compares it with lastPercent_.
RS_COMPONENT(PathFollower, "PathFollower") {
    t.field("spline", &PathFollower::spline)
        .field("followSpeed", &PathFollower::followSpeed)
        .field("percent", &PathFollower::percent)
        .field("wrapMode", &PathFollower::wrapMode)
        .field("faceDirection", &PathFollower::faceDirection);
}

// Setting lastPercent_ as well keeps the next Update from taking this for an outside jump.
void PathFollower::SetPercent(float p) {
    percent = Mathf::Clamp01(p);
    exact_ = percent;
    lastPercent_ = percent;
    armed_ = true;
    Place();
}

// Fires no triggers. Without a spline placed_ is not set, so a standing follower can still be
// placed later.
void PathFollower::Place() {
    SplinePath* path = spline.get();
    if (!path) return;
    PathSample s = path->Evaluate(percent);
    if (faceDirection) transform().SetPositionAndRotation(s.position, LookRotation(s.direction, kUp));
    else transform().SetPosition(s.position);
    placed_ = true;
}

void PathFollower::Update() {
    SplinePath* path = spline.get();
    if (!path) return;
    // lastPercent_ starts at -1, which no percent in 0..1 equals, so the first frame enters here.
    if (percent != lastPercent_) {  // first frame, or a jump written from outside
        percent = Mathf::Clamp01(percent);
        exact_ = percent;
        armed_ = true;
        placed_ = false;
    }
    float length = path->length();
    // Speed 5, a 0.02 s frame and length 50 give a step of 0.002.
    double step = length > 0 ? static_cast<double>(followSpeed) * Time::deltaTime() / length : 0.0;
    // A standing follower is placed once and then left alone; armed_ stays set for the first
    // forward move.
    if (step == 0) {
        if (!placed_) Place();
        lastPercent_ = percent;
        return;
    }

    double from = exact_;
    double to = from + step;
    bool wrapped = false;
    if (wrapMode == PathWrapMode::Loop) {
        if (to >= 1 || to < 0) {
            wrapped = true;
            // 0.98 + 0.05 = 1.03 becomes 0.03; riding back, -0.03 becomes 0.97.
            to -= std::floor(to);
        }
    } else {
        to = std::clamp(to, 0.0, 1.0);
    }
    exact_ = to;
    percent = static_cast<float>(to);
    // Stored before triggers run, so a percent written by one counts as a jump next frame.
    lastPercent_ = percent;
    Place();
    if (step < 0) {  // riding back fires nothing
        armed_ = false;
        return;
    }

    // The object is already at its new place when the triggers run, so they
    // may stop the ride, move it or read where it is.
    bool includeFrom = armed_;
    // Cleared before firing, so a trigger that calls SetPercent can arm it again.
    armed_ = false;
    if (!wrapped) {
        path->FireTriggersPassed(static_cast<float>(from), percent, includeFrom);
    } else {
        // A lap from 0.98 to 0.03 fires the stretch up to 1, then 0 to 0.03 with 0 itself
        // included.
        path->FireTriggersPassed(static_cast<float>(from), 1, includeFrom);
        path->FireTriggersPassed(0, percent, true);
    }
}

}  // namespace rs
