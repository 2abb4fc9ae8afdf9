// bench/storm/storm.cpp
#include "bench/storm/storm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/game_object.h"
#include "engine/core/testing/harness.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"

namespace rs::storm {

// Draws the storm's pillars and projectiles from one random stream, moves the projectiles frame by
// frame and sums up the frame times. Both draws share one Lcg, so order is part of the result:
// BuildRoom must use the stream before DrawShots does. UpdateShots is then called once per frame
// on the same vector. CheckDraws replays the start of the stream on a generator of its own, and
// ReferenceFor supplies the counts to compare with.
const Reference& ReferenceFor(int n) {
    for (const Reference& ref : kReference)
        if (ref.n == n) return ref;
    static const Reference none{0, -1, -1};
    return none;
}

// Takes two numbers from the stream, x before z. Centres stay within 18.5 m, so with the 0.5 m
// half width a pillar ends at least 1 m short of the walls.
Box DrawObstacle(Lcg& rng) {
    double cx = -18.5 + 37.0 * rng.Unit();
    double cz = -18.5 + 37.0 * rng.Unit();
    return {{static_cast<float>(cx), 1.0f, static_cast<float>(cz)}, {0.5f, 1, 0.5f}};
}

// Starts at heights from 3 to 9 m, clear of the 2 m pillars. The rejection loop makes the count of
// numbers used vary, so each shot depends on all draws before it.
Shot DrawShot(Lcg& rng) {
    double px = -19.0 + 38.0 * rng.Unit();
    double py = 3.0 + 6.0 * rng.Unit();
    double pz = -19.0 + 38.0 * rng.Unit();
    double dx, dy, dz, s;
    do {  // uniform direction: a point in the unit ball, not too near its centre
        dx = 2.0 * rng.Unit() - 1.0;
        dy = 2.0 * rng.Unit() - 1.0;
        dz = 2.0 * rng.Unit() - 1.0;
        s = dx * dx + dy * dy + dz * dz;
    } while (!(s >= 0.01 && s <= 1.0));
    // The loop's lower bound keeps this length at 0.1 or more, so the divisions below stay well
    // conditioned.
    double l = std::sqrt(s);
    return {{static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz)},
            {static_cast<float>(dx / l), static_cast<float>(dy / l), static_cast<float>(dz / l)}};
}

namespace {
std::string DiffVec(const char* what, const Vec3& got, const Vec3& want) {
    if (got == want) return {};
    char buf[256];
    // Nine significant digits tell any two binary32 values apart, so a last-bit difference shows
    // in the message.
    std::snprintf(buf, sizeof buf, "%s is (%.9g, %.9g, %.9g), want (%.9g, %.9g, %.9g)", what, got.x, got.y, got.z,
                  want.x, want.y, want.z);
    return buf;
}
}  // namespace

std::string CheckDraws() {
    Lcg rng;
    const std::array<uint32_t, 3> first = {87628868u, 71072467u, 2332836374u};
    for (uint32_t want : first)
        if (uint32_t got = rng.NextU32(); got != want)
            return "LCG gives " + std::to_string(got) + ", want " + std::to_string(want);

    // The check above used three numbers, so the stream starts over before the pillars are drawn.
    rng = Lcg{};
    Box o0 = DrawObstacle(rng), o1 = DrawObstacle(rng);
    std::string why = DiffVec("obstacle[0] centre", o0.center, {-17.7451019f, 1, -17.8877316f});
    if (why.empty()) why = DiffVec("obstacle[1] centre", o1.center, {1.59676421f, 1, 4.99144888f});
    if (!why.empty()) return why;
    // Draws and drops the other 198 pillars to bring the stream to the first projectile.
    for (int i = 2; i < kObstacles; ++i) DrawObstacle(rng);
    Shot p0 = DrawShot(rng);
    why = DiffVec("projectile[0] pos", p0.pos, {5.00360727f, 4.17836142f, -9.60179901f});
    if (why.empty()) why = DiffVec("projectile[0] dir", p0.dir, {-0.527938187f, 0.0637410507f, -0.84688741f});
    return why;
}

void BuildRoom(Harness& h, Lcg& rng) {
    auto addBox = [&](const char* name, const Box& b) {
        GameObject& g = h.Create(name);
        g.transform().SetPosition(b.center);
        // The collider takes full edge lengths, hence twice the half extents.
        g.AddComponent<BoxCollider>().SetSize(b.halfExtents * 2.0f);
    };
    for (const Box& b : kRoom) addBox("Room", b);
    for (int i = 0; i < kObstacles; ++i) addBox("Obstacle", DrawObstacle(rng));
}

std::vector<Shot> DrawShots(Lcg& rng, int n) {
    std::vector<Shot> shots;
    // A negative n would turn into a huge size_t here; clamped, it gives an empty list.
    shots.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) shots.push_back(DrawShot(rng));
    return shots;
}

void UpdateShots(std::vector<Shot>& shots) {
    RaycastHit hit;
    for (Shot& p : shots) {
        Vec3 step = p.dir * kStepLength;
        Vec3 to = p.pos + step * 2.0f;
        if (Physics::Linecast(p.pos, to, hit)) {
            // The engine hands out Bullet's hit normal normalised as v * (1 / |v|),
            // which is the normalisation the update asks for; doing it a second
            // time would move a last bit now and then, and the storm would end
            // with other counts.
            const Vec3& n = hit.normal;
            float dot = p.dir.x * n.x + p.dir.y * n.y + p.dir.z * n.z;
            // Mirrors the direction: (0.6, -0.8, 0) on a floor with normal (0, 1, 0) has dot -0.8
            // and becomes (0.6, 0.8, 0).
            p.dir = p.dir - n * (2.0f * dot);
            ++p.hits;
        }
        p.pos = p.pos + step;  // the step from before the bounce
    }
}

bool Inside(const Vec3& p) { return p.x >= -20 && p.x <= 20 && p.y >= 0 && p.y <= 10 && p.z >= -20 && p.z <= 20; }

FrameStats Summarise(std::array<double, kMeasuredFrames>& ms) {
    FrameStats r;
    double sum = 0;
    for (double m : ms) sum += m;
    r.meanMs = sum / kMeasuredFrames;
    std::sort(ms.begin(), ms.end());
    // The frame count is even, so the median is the mean of sorted entries 299 and 300.
    r.medianMs = (ms[kMeasuredFrames / 2 - 1] + ms[kMeasuredFrames / 2]) / 2;
    r.minMs = ms.front();
    r.maxMs = ms.back();
    return r;
}

}  // namespace rs::storm
