// engine/path/path_follower.h
// Carries its object along a SplinePath: every frame (Update, game time) it
// moves `followSpeed` units of arc length per second, places the object on
// the path and, with `faceDirection`, turns it to look along the path.
// `followSpeed` 0 stops the ride where it is; a negative speed rides back.
//
// Triggers fire once each time the follower passes them riding forward: a
// frame that moves from percent a to b fires the triggers in (a, b], in path
// order, the object standing at each trigger's place while its calls run. A
// trigger whose calls stop the ride (speed 0 or below) or move the follower
// ends the frame's move there: the ride halts on the trigger, and the
// triggers further on fire when the ride goes on (those at the same percent
// fire with it). A trigger exactly at the position where a ride starts fires on the
// first frame that moves forward from there, not before: a follower held at
// speed 0 at the start (a level waiting for its start button) fires nothing
// until it is let go. The same holds after a jump (a new `percent` written
// from outside). Riding backward fires nothing. At the end a Stop follower
// halts at 1; a Loop follower goes on from 0 and meets the triggers again.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/path/spline_path.h"

namespace rs {

enum class PathWrapMode { Stop = 0, Loop = 1 };

class PathFollower : public Component {
public:
    Ref<SplinePath> spline;
    float followSpeed = 1;  // units of arc length per second of game time; 0 stops
    float percent = 0;      // position on the path, 0..1 of its arc length
    PathWrapMode wrapMode = PathWrapMode::Stop;
    bool faceDirection = true;  // turn the object along the path's direction

    void Update() override;

    // Jumps to a percent at once and places the object there. A trigger at
    // that percent fires when the follower next moves forward.
    void SetPercent(float p);
    // Puts the object at the current percent.
    void Place();

private:
    // Meets the triggers of one frame's move: put at each, asked whether the
    // ride stopped there.
    class TriggerRider final : public SplinePath::Rider {
    public:
        explicit TriggerRider(PathFollower& f) : f_(f) {}
        void Reach(float p) override;
        bool Halted() override;
        // A call moved the follower off the trigger it was put at (a jump).
        bool moved() const { return at_ >= 0 && f_.percent != at_; }

    private:
        PathFollower& f_;
        float at_ = -1;
    };

    void MoveTo(double p);  // percent and place, no trigger

    double exact_ = 0;        // percent in double precision, so long rides keep their speed
    float lastPercent_ = -1;  // percent after the last frame; another value means a jump
    bool armed_ = true;       // the next forward move fires triggers at its start too
    bool placed_ = false;
};

}  // namespace rs
