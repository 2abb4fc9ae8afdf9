// engine/path/spline_path.h
// A path through control points: a centripetal Catmull-Rom curve (no cusps
// or loops where points bunch up) through `points`, given in the object's
// local space. Positions on it are percents 0..1 of its arc length in world
// units, so a speed in units per second moves evenly along it. The curve
// and its arc-length table are rebuilt when the points or the object's
// placement change.
//
// Position triggers: records at percents, each with the operations bound to
// it in the scene file ({"target": {"ref": ...}, "call": ..., "arg": ...}).
// A follower fires them as it rides past (PathFollower); FireTriggers fires
// every trigger between two percents in path order at once (a dry run that
// lets the bound components see the triggers in the order a ride meets
// them). Disabled triggers never fire.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"

namespace rs {

struct PathTrigger {
    float position = 0;  // percent of the path's arc length, 0..1
    BoundCalls calls;
    bool enabled = true;
};

struct PathSample {
    Vec3 position{0, 0, 0};  // world space
    Vec3 direction{0, 0, 1};  // unit tangent in the direction of travel, world space
};

class SplinePath : public Component {
public:
    std::vector<Vec3> points;  // control points, local space; the curve passes through each
    bool closed = false;       // the curve runs on from the last point back to the first
    std::vector<PathTrigger> triggers;

    // Position and direction at a percent of the arc length (clamped to 0..1).
    PathSample Evaluate(float percent) const;
    Vec3 EvaluatePosition(float percent) const { return Evaluate(percent).position; }
    // Arc length in world units.
    float length() const;

    // Fires, in path order, every enabled trigger whose position lies in
    // [from, to] (both ends included). With from > to the triggers of
    // [to, from] fire in reverse path order, as a backward ride meets them.
    // Triggers at the same position fire in list order. Each trigger's calls
    // run inside the engine's failure boundary: a failing call logs one
    // error line and the remaining triggers still fire. The calls may fire
    // the path again, but must not add or remove triggers.
    void FireTriggers(float from, float to);
    // Every trigger of the path, 0 to 1 (the bindable operation "FireTriggers").
    void FireTriggers() { FireTriggers(0, 1); }
    // Fires triggers in (from, to], or in [from, to] when includeFrom; from <= to.
    void FireTriggersPassed(float from, float to, bool includeFrom);

    // A rider meeting the triggers as it passes them (PathFollower): told
    // where each trigger stands before the triggers there fire, asked after
    // them whether it stays there.
    class Rider {
    public:
        // Before the triggers at this percent fire.
        virtual void Reach(float percent) = 0;
        // After them: true ends the pass there.
        virtual bool Halted() = 0;

    protected:
        ~Rider() = default;
    };
    // FireTriggersPassed met by a rider: the triggers at each percent fire
    // together, then the rider is asked whether it halted there; if so, the
    // triggers further on are left for its next pass. Returns the percent
    // where it halted, or -1 when it passed them all.
    float FireTriggersPassed(float from, float to, bool includeFrom, Rider& rider);

    // Rebuilds the curve now (it is also rebuilt on demand).
    void Rebuild() const;

private:
    struct Segment {
        Vec3 a, b, c, d;  // local-space cubic a s^3 + b s^2 + c s + d, s in 0..1
    };
    struct Sample {
        float u;       // curve parameter: segment index + s
        float length;  // arc length from the start, world units
    };
    void EnsureBuilt() const;
    float FireRange(float lo, float hi, bool includeLo, bool descending, Rider* rider = nullptr);

    mutable bool built_ = false;
    mutable bool builtClosed_ = false;
    mutable uint32_t builtStamp_ = 0;
    mutable std::vector<Vec3> builtPoints_;
    mutable std::vector<Segment> segments_;
    mutable std::vector<Sample> table_;
    mutable float length_ = 0;
};

}  // namespace rs
