// engine/path/spline_path.cpp
#include "engine/path/spline_path.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace rs {

RS_RECORD(PathTrigger, "PathTrigger") {
    t.field("position", &PathTrigger::position).field("calls", &PathTrigger::calls).field("enabled", &PathTrigger::enabled);
}

RS_COMPONENT(SplinePath, "SplinePath") {
    t.field("points", &SplinePath::points)
        .field("closed", &SplinePath::closed)
        .field("triggers", &SplinePath::triggers)
        .operation("FireTriggers", static_cast<void (SplinePath::*)()>(&SplinePath::FireTriggers));
}

namespace {

// Arc-length samples per curve segment. With 32 the length error of a
// quarter circle through three points is well below a millimetre per metre.
constexpr int kSamplesPerSegment = 32;

Vec3 SegmentPoint(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, float s) {
    return ((a * s + b) * s + c) * s + d;
}
Vec3 SegmentTangent(const Vec3& a, const Vec3& b, const Vec3& c, float s) { return (3.0f * a * s + 2.0f * b) * s + c; }

// Knot spacing of the centripetal parametrisation: the square root of the
// chord length. Coincident points get a unit spacing instead of zero.
float Knot(const Vec3& p, const Vec3& q) {
    float d = std::sqrt(glm::length(q - p));
    return d < 1e-4f ? 1.0f : d;
}

}  // namespace

void SplinePath::Rebuild() const {
    const size_t n = points.size();
    const size_t segCount = n < 2 ? 0 : (closed ? n : n - 1);
    segments_.resize(segCount);
    auto at = [&](long i) -> const Vec3& {
        long m = static_cast<long>(n);
        return points[static_cast<size_t>(((i % m) + m) % m)];
    };
    for (size_t i = 0; i < segCount; ++i) {
        long k = static_cast<long>(i);
        const Vec3& p1 = at(k);
        const Vec3& p2 = at(k + 1);
        // An open path's ends get a mirrored neighbour, so the curve leaves
        // the first point and reaches the last one heading straight on.
        Vec3 p0 = (!closed && i == 0) ? 2.0f * p1 - p2 : at(k - 1);
        Vec3 p3 = (!closed && i + 2 >= n) ? 2.0f * p2 - p1 : at(k + 2);
        float d01 = Knot(p0, p1), d12 = Knot(p1, p2), d23 = Knot(p2, p3);
        // Tangents of the non-uniform Catmull-Rom curve at p1 and p2, scaled
        // to the segment's unit parameter range (cubic Hermite form).
        Vec3 m1 = ((p1 - p0) / d01 - (p2 - p0) / (d01 + d12) + (p2 - p1) / d12) * d12;
        Vec3 m2 = ((p2 - p1) / d12 - (p3 - p1) / (d12 + d23) + (p3 - p2) / d23) * d12;
        Segment& s = segments_[i];
        s.a = 2.0f * p1 - 2.0f * p2 + m1 + m2;
        s.b = -3.0f * p1 + 3.0f * p2 - 2.0f * m1 - m2;
        s.c = m1;
        s.d = p1;
    }

    const Mat4& world = transform().localToWorldMatrix();
    table_.resize(segCount == 0 ? 0 : segCount * kSamplesPerSegment + 1);
    float total = 0;
    Vec3 prev{0, 0, 0};
    for (size_t j = 0; j < table_.size(); ++j) {
        size_t seg = std::min(j / kSamplesPerSegment, segCount - 1);
        float s = static_cast<float>(j) / kSamplesPerSegment - static_cast<float>(seg);
        const Segment& g = segments_[seg];
        Vec3 p = Vec3(world * Vec4(SegmentPoint(g.a, g.b, g.c, g.d, s), 1.0f));
        if (j > 0) total += glm::length(p - prev);
        prev = p;
        table_[j] = {static_cast<float>(seg) + s, total};
    }
    length_ = total;

    builtPoints_ = points;  // reuses its storage when the count is unchanged
    builtClosed_ = closed;
    builtStamp_ = transform().changeStamp();
    built_ = true;
}

void SplinePath::EnsureBuilt() const {
    if (built_ && builtClosed_ == closed && builtStamp_ == transform().changeStamp() && builtPoints_ == points) return;
    Rebuild();
}

float SplinePath::length() const {
    EnsureBuilt();
    return length_;
}

PathSample SplinePath::Evaluate(float percent) const {
    EnsureBuilt();
    PathSample out;
    const Transform& tr = transform();
    if (segments_.empty()) {
        out.position = points.empty() ? tr.position() : tr.TransformPoint(points[0]);
        out.direction = tr.forward();
        return out;
    }
    float target = Mathf::Clamp01(percent) * length_;
    // First sample at or beyond the target length.
    auto it = std::lower_bound(table_.begin() + 1, table_.end(), target,
                               [](const Sample& s, float v) { return s.length < v; });
    if (it == table_.end()) it = table_.end() - 1;
    const Sample& hi = *it;
    const Sample& lo = *(it - 1);
    const Mat4& world = tr.localToWorldMatrix();
    auto split = [&](float u, const Segment*& g) {
        size_t seg = std::min(static_cast<size_t>(std::max(0.0f, std::floor(u))), segments_.size() - 1);
        g = &segments_[seg];
        return u - static_cast<float>(seg);
    };
    auto pointAt = [&](float u) {
        const Segment* g;
        float s = split(u, g);
        return Vec3(world * Vec4(SegmentPoint(g->a, g->b, g->c, g->d, s), 1.0f));
    };
    auto tangentAt = [&](float u) {
        const Segment* g;
        float s = split(u, g);
        return Vec3(world * Vec4(SegmentTangent(g->a, g->b, g->c, s), 0.0f));
    };
    // Between two samples the parameter is first interpolated linearly, then
    // corrected by Newton steps on the chord length from the lower sample
    // (the table measures chords too), so equal percents are equal lengths
    // even where the curve's speed changes within a sample.
    float span = hi.length - lo.length;
    float u = lo.u + (hi.u - lo.u) * (span > 0 ? (target - lo.length) / span : 0.0f);
    if (span > 0) {
        Vec3 base = pointAt(lo.u);
        for (int i = 0; i < 2; ++i) {
            float speed = glm::length(tangentAt(u));
            if (speed < 1e-6f) break;
            float error = target - (lo.length + glm::length(pointAt(u) - base));
            u = std::clamp(u + error / speed, lo.u, hi.u);
        }
    }
    const Segment* g;
    float s = split(u, g);
    out.position = Vec3(world * Vec4(SegmentPoint(g->a, g->b, g->c, g->d, s), 1.0f));
    Vec3 dir = Vec3(world * Vec4(SegmentTangent(g->a, g->b, g->c, s), 0.0f));
    if (glm::dot(dir, dir) < 1e-12f) {
        // A standing point (coincident control points): use the chord.
        Vec3 a = Vec3(world * Vec4(SegmentPoint(g->a, g->b, g->c, g->d, 0), 1.0f));
        Vec3 b = Vec3(world * Vec4(SegmentPoint(g->a, g->b, g->c, g->d, 1), 1.0f));
        dir = b - a;
    }
    out.direction = glm::dot(dir, dir) < 1e-12f ? tr.forward() : glm::normalize(dir);
    return out;
}

void SplinePath::FireTriggers(float from, float to) {
    if (from <= to) FireRange(from, to, true, false);
    else FireRange(to, from, true, true);
}

void SplinePath::FireTriggersPassed(float from, float to, bool includeFrom) {
    if (from > to) return;
    FireRange(from, to, includeFrom, false);
}

float SplinePath::FireTriggersPassed(float from, float to, bool includeFrom, Rider& rider) {
    if (from > to) return -1;
    return FireRange(from, to, includeFrom, false, &rider);
}

// Each round picks the next trigger after the last one fired, ordered by
// (position, list index). Quadratic in the trigger count, which is small, and
// it needs no buffer: nothing is allocated when a follower checks its
// triggers every frame, and a trigger's calls may even fire the path again.
float SplinePath::FireRange(float lo, float hi, bool includeLo, bool descending, Rider* rider) {
    bool any = false;
    float lastPos = 0;
    size_t lastIndex = 0;
    // Strictly after (lastPos, lastIndex) in the walking direction.
    auto after = [&](float pos, size_t i) {
        if (!any) return true;
        if (descending) return pos < lastPos || (pos == lastPos && i > lastIndex);
        return pos > lastPos || (pos == lastPos && i > lastIndex);
    };
    // Earlier than the current best in the walking direction.
    auto better = [&](float pos, size_t i, float bestPos, size_t best) {
        if (descending) return pos > bestPos || (pos == bestPos && i < best);
        return pos < bestPos || (pos == bestPos && i < best);
    };
    for (;;) {
        bool found = false;
        size_t best = 0;
        float bestPos = 0;
        for (size_t i = 0; i < triggers.size(); ++i) {
            const PathTrigger& tr = triggers[i];
            if (!tr.enabled) continue;
            float pos = tr.position;
            if (pos > hi || pos < lo || (!includeLo && pos == lo)) continue;
            if (!after(pos, i)) continue;
            if (!found || better(pos, i, bestPos, best)) {
                found = true;
                best = i;
                bestPos = pos;
            }
        }
        // A rider meets the triggers of one percent together: it halts, if
        // at all, once they have all fired.
        const bool newPlace = !any || bestPos != lastPos;
        if (rider && any && (!found || newPlace) && rider->Halted()) return lastPos;
        if (!found) return -1;
        if (rider && newPlace) rider->Reach(bestPos);
        any = true;
        lastPos = bestPos;
        lastIndex = best;
        Engine::Guard("path trigger", this, [this, best] { triggers[best].calls.Invoke(); });
    }
}

}  // namespace rs
