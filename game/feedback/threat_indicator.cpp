// game/feedback/threat_indicator.cpp
#include "game/feedback/threat_indicator.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "game/core/canvas.h"
#include "game/core/level_run.h"
#include "game/enemies/enemy_roster.h"
#include "game/feedback/directional_indicator_slider.h"
#include "game/player/player.h"
#include "game/player/shooting.h"

void ThreatIndicator::Awake() {
    if (!gauge) return;
    if (auto* writer = gauge->GetComponent<DirectionalIndicator_Slider>()) {
        writer_ = rs::Ref<rs::Component>(writer);
        if (const rs::TypeInfo* type = rs::TypeRegistry::Get().FindComponent("DirectionalIndicator_Slider"))
            setValue_ = type->FindOperation("SetValue");
    }
    gauge->SetActive(false);
}

bool ThreatIndicator::Threat(float& degrees) {
    if (!run_) {
        if (--lookupIn_ > 0) return false;
        lookupIn_ = kLookupFrames;
        LevelRun* found = rs::Engine::Get().scene().FindFirstActive<LevelRun>();
        if (!found) return false;
        run_ = rs::Ref<LevelRun>(found);
        const rs::Transform* level = found->transform().parent();
        enemies_.List(level ? level->gameObject() : found->gameObject());
        fighting_ = false;
    }
    const LevelRun& run = *run_;
    const Player* player = run.GetPlayer().get();
    if (!player || !player->IsShootable || run.IsGameOver() || run.PastLastPack()) {
        fighting_ = false;
        return false;
    }
    // The pack is fought while the touch area is armed.
    const Canvas* canvas = run.GetCanvas().get();
    const Shooting* touch = canvas ? canvas->CrosshairControllArea.get() : nullptr;
    const bool armed = !touch || (!touch->_Untouchable() && touch->gameObject().activeInHierarchy());
    const float now = rs::Engine::Get().time().time;
    if (armed && !fighting_) fightSince_ = now;
    fighting_ = armed;
    if (!armed || now - fightSince_ < run.GetFirstShootDelay() - warnAfter) return false;
    const rs::Camera* cam = rs::Camera::main();
    if (!cam) return false;
    const rs::Transform& eye = cam->transform();
    const rs::Vec3 forward = eye.forward(), right = eye.right();
    bool found = false;
    float nearest = 0;
    for (size_t i = 0; i < enemies_.size(); ++i) {
        const Enemy* enemy = enemies_.at(i);
        if (!enemy || EnemyDead(*enemy)) continue;
        const rs::Component& body = EnemyComponent(*enemy);
        if (!body.gameObject().activeInHierarchy() || !run.InCurrentPack(*enemy)) continue;
        const rs::Vec3 at = body.transform().position() + rs::Vec3(0, 1.2f, 0);
        const rs::Vec3 view = cam->WorldToViewportPoint(at);
        if (view.z > 0 && view.x >= 0 && view.x <= 1 && view.y >= 0 && view.y <= 1) continue;  // in sight
        const rs::Vec3 to = at - eye.position();
        const float bearing = std::atan2(rs::Dot(to, right), rs::Dot(to, forward)) * 57.29578f;
        if (!found || std::abs(bearing) < std::abs(nearest)) nearest = bearing;
        found = true;
    }
    degrees = nearest;
    return found;
}

void ThreatIndicator::LateUpdate() {
    if (!gauge) return;
    float degrees = 0;
    const bool threat = Threat(degrees);
    const bool changed = threat != showing_;
    if (changed) {
        showing_ = threat;
        gauge->SetActive(threat);
    }
    if (!threat) {
        if (changed && rs::Trace::Enabled()) rs::Trace::Emit("indicator", {{"shown", false}});
        return;
    }
    bearing_ = static_cast<int>(std::lround(std::clamp(degrees, -range, range)));
    if (changed && rs::Trace::Enabled()) rs::Trace::Emit("indicator", {{"shown", true}, {"bearing", bearing_}});
    // The writer negates what it is given until its direction is changed;
    // the needle turns counter-clockwise for positive values, so a bearing to
    // the right goes in as it is and turns it clockwise.
    if (setValue_ && writer_) setValue_->invoke(*writer_, rs::BoundArg{bearing_});
}

RS_COMPONENT(ThreatIndicator, "ThreatIndicator") {
    t.field("gauge", &ThreatIndicator::gauge).field("range", &ThreatIndicator::range).field("warnAfter", &ThreatIndicator::warnAfter);
}
