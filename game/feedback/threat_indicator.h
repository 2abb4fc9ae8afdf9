// game/feedback/threat_indicator.h
// Points the HUD's direction gauge at an enemy of the current pack that is
// about to fire from off screen: while one stands outside the view (or
// behind it), the gauge object is shown and its DirectionalIndicator_Slider
// is given the enemy's bearing in whole degrees (right of the view's
// forward is positive, clamped to +-range); its DirectionalIndicator_Arc
// turns the needle from that slider. With no such enemy the gauge hides.
// An enemy counts once the pack has been fought (the touch area armed) for
// `warnAfter` seconds less than the run's first-shot delay: it fires from
// then on, every few seconds. A HUD without a touch area counts the pack as
// fought from the start.
// Lifecycle: LateUpdate, after the enemies and the camera moved. The level
// run is looked up again at most every `kLookupFrames` frames while there is
// none (the menu), so the menu costs no scene walk per frame; the level's
// enemies are listed once per run.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "game/enemies/enemy_roster.h"

class LevelRun;

class ThreatIndicator : public rs::Component {
public:
    rs::Ref<rs::GameObject> gauge;  // carries the slider, the slider writer and the needle gauge
    float range = 180;              // degrees the bearing is clamped to
    float warnAfter = 0.5f;         // seconds before the first shot the warning may show

    void Awake() override;
    void LateUpdate() override;

    // The bearing last given to the gauge (degrees, right positive), and
    // whether it shows.
    int bearing() const { return bearing_; }
    bool showing() const { return showing_; }

    static constexpr int kLookupFrames = 30;

private:
    bool Threat(float& degrees);

    rs::Ref<LevelRun> run_;
    EnemyRoster enemies_;  // the run's level's enemies
    int lookupIn_ = 0;
    bool fighting_ = false;   // the touch area was armed last frame
    float fightSince_ = 0;    // game time it was armed
    int bearing_ = 0;
    bool showing_ = false;
    rs::Ref<rs::Component> writer_;                 // the gauge's DirectionalIndicator_Slider
    const rs::OperationDesc* setValue_ = nullptr;   // its SetValue
};
