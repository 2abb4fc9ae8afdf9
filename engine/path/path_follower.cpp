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
    if (percent != lastPercent_) {  // first frame, or a jump written from outside
        percent = Mathf::Clamp01(percent);
        exact_ = percent;
        armed_ = true;
        placed_ = false;
    }
    float length = path->length();
    double step = length > 0 ? static_cast<double>(followSpeed) * Time::deltaTime() / length : 0.0;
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
            to -= std::floor(to);
        }
    } else {
        to = std::clamp(to, 0.0, 1.0);
    }
    if (step < 0) {  // riding back fires nothing
        MoveTo(to);
        armed_ = false;
        return;
    }

    // The triggers passed, met in path order where each stands: the rider is
    // at a trigger's place while its calls run (they may stop the ride, move
    // it or read where it is). A trigger that stops the ride keeps it there,
    // so the ride halts on the trigger, not up to a frame's move past it.
    bool includeFrom = armed_;
    armed_ = false;
    TriggerRider rider(*this);
    float halted = path->FireTriggersPassed(static_cast<float>(from), wrapped ? 1.0f : static_cast<float>(to),
                                            includeFrom, rider);
    if (halted < 0 && wrapped) halted = path->FireTriggersPassed(0, static_cast<float>(to), true, rider);
    if (halted < 0 && !rider.moved()) MoveTo(to);
}

void PathFollower::MoveTo(double p) {
    exact_ = p;
    percent = static_cast<float>(p);
    lastPercent_ = percent;
    Place();
}

void PathFollower::TriggerRider::Reach(float p) {
    f_.MoveTo(p);
    at_ = p;
}

bool PathFollower::TriggerRider::Halted() {
    // The calls stopped or turned the ride, or moved the rider elsewhere.
    return f_.followSpeed <= 0 || moved();
}

}  // namespace rs
