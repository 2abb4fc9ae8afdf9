// app/demo.cpp
#include "app/demo.h"

#include <climits>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/io/player_prefs.h"

using namespace rs;

RS_ASSET(DemoTuning, "DemoTuning") {
    t.field("interval", &DemoTuning::interval).field("lifetime", &DemoTuning::lifetime);
}

RS_COMPONENT(DemoSpinner, "DemoSpinner") {
    t.field("speed", &DemoSpinner::speed)
        .field("axis", &DemoSpinner::axis)
        .field("target", &DemoSpinner::target);
}

RS_COMPONENT(DemoSpawner, "DemoSpawner") {
    t.field("prefab", &DemoSpawner::prefab)
        .field("tuning", &DemoSpawner::tuning)
        .field("area", &DemoSpawner::area)
        .field("maxCount", &DemoSpawner::maxCount)
        .field("prefsKey", &DemoSpawner::prefsKey)
        .field("spawned", &DemoSpawner::spawned);
}

void DemoSpinner::Update() {
    Transform& t = target ? *target : transform();
    // At the default 90 degrees per second, a frame of 1/60 s turns the target by 1.5 degrees.
    t.Rotate(axis * (speed * Time::deltaTime()));
}

// A key that was never stored reads as 0, so the first run logs 1.
void DemoSpawner::Start() {
    if (prefsKey.empty()) return;
    // A stored count at the top of the range stays there rather than wrapping.
    int stored = PlayerPrefs::GetInt(prefsKey, 0);
    int runs = stored < INT_MAX ? stored + 1 : INT_MAX;
    PlayerPrefs::SetInt(prefsKey, runs);
    Log::Info("DemoSpawner: run " + std::to_string(runs));
}

void DemoSpawner::Update() {
    // Without a tuning asset the spawner uses 0.5 s here and a lifetime of 1 s below, the same
    // values a fresh DemoTuning holds.
    float interval = tuning ? tuning->interval : 0.5f;
    // `spawned` is not lowered when a copy expires, so maxCount caps the total made, not how many
    // live at once. Returning before the timer moves means no time builds up while spawning is
    // off.
    if (interval <= 0 || (maxCount > 0 && spawned >= maxCount)) return;
    timer_ += Time::deltaTime();
    if (timer_ < interval) return;
    // Keeps the remainder so the average pace holds: with an interval of 0.5, a timer of 0.52
    // leaves 0.02. One call makes at most one copy, so the backlog of a long frame is worked off
    // over the following frames.
    timer_ -= interval;
    // The braces fix the order of evaluation, so the draws go x, y, z and the same random state
    // gives the same offset.
    Vec3 offset{Random::Range(-area.x, area.x), Random::Range(-area.y, area.y),
                Random::Range(-area.z, area.z)};
    // Throws (one error line) when the prefab is unset: scene data is trusted.
    GameObject& copy = Engine::Get().scene().Instantiate(*prefab, transform().position() + offset,
                                                         QuatIdentity(), &transform());
    // The count shown stops at the top of the range (a file may start it anywhere).
    if (spawned < INT_MAX) ++spawned;
    char at[96];
    std::snprintf(at, sizeof at, " #%d at (%.2f, %.2f, %.2f)", spawned, offset.x, offset.y, offset.z);
    Log::Info("DemoSpawner: spawned " + copy.name() + at);
    float lifetime = tuning ? tuning->lifetime : 1.0f;
    // A lifetime of 0 or less schedules no removal.
    if (lifetime > 0) Engine::Get().scene().Destroy(copy, lifetime);
}

RS_COMPONENT(DemoInputEcho, "DemoInputEcho") { t.field("keys", &DemoInputEcho::keys); }

void DemoInputEcho::Update() {
    for (int b = 0; b < 2; ++b) {
        // A quick click can set both in one frame; the press is then logged before the release.
        bool down = Input::GetMouseButtonDown(b), up = Input::GetMouseButtonUp(b);
        if (!down && !up) continue;
        Vec2 p = Input::mousePosition();
        char line[96];
        if (down) {
            std::snprintf(line, sizeof line, "DemoInputEcho: pointer %d down at (%.0f, %.0f)", b, p.x, p.y);
            Log::Info(line);
        }
        if (up) {
            std::snprintf(line, sizeof line, "DemoInputEcho: pointer %d up at (%.0f, %.0f)", b, p.x, p.y);
            Log::Info(line);
        }
    }
    for (const std::string& k : keys) {
        if (Input::GetKeyDown(k)) Log::Info("DemoInputEcho: key " + k + " down");
        if (Input::GetKeyUp(k)) Log::Info("DemoInputEcho: key " + k + " up");
    }
}
