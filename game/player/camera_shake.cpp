// game/player/camera_shake.cpp
#include "game/player/camera_shake.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"

void CameraShake::Update() {
    if (rs::Input::GetMouseButtonDown(1)) {
        ShakeCamera(duration, magnitude, noize);
        rs::Log::Debug("Shake");
    }
}

void CameraShake::ShakeCamera(float d, float m, float n) {
    if (rs::Trace::Enabled())
        rs::Trace::Emit("shake", {{"object", gameObject().name()}, {"duration", d}, {"magnitude", m}});
    // Shakes that overlap share the rest position the first one found (this
    // component runs no other routine), so the last to end puts the object
    // back where it was rather than where another shake had moved it.
    if (runningRoutines() == 0) rest = transform().localPosition();
    StartCoroutine(Shake(d, m, n));
}

rs::Routine CameraShake::Shake(float d, float m, float n) {
    float elapsed = 0;
    const rs::Vec3 start = rest;
    const rs::Vec2 a0 = rs::Random::insideUnitCircle() * n;
    const rs::Vec2 b0 = rs::Random::insideUnitCircle() * n;
    while (elapsed < d) {
        const float k = elapsed / d;
        const rs::Vec2 a = rs::Lerp(a0, rs::Vec2(0, 0), k);
        const rs::Vec2 b = rs::Lerp(b0, rs::Vec2(0, 0), k);
        // Noise lies in about 0..1, so the offset only ever goes towards +x, +y.
        const rs::Vec2 o = rs::Vec2(rs::Mathf::PerlinNoise(a.x, a.y), rs::Mathf::PerlinNoise(b.x, b.y)) * m;
        transform().SetLocalPosition(start + rs::Vec3(o.x, o.y, 0));
        elapsed += rs::Time::deltaTime();
        co_await rs::NextFrame{};
    }
    transform().SetLocalPosition(start);
}

RS_COMPONENT(CameraShake, "CameraShake") {
    t.field("duration", &CameraShake::duration)
        .field("magnitude", &CameraShake::magnitude)
        .field("noize", &CameraShake::noize);
}
