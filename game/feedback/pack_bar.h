// game/feedback/pack_bar.h
// The HUD bar of the pack being fought: while the touch area is armed for a
// pack, the object line bar `bar` counts its kills from 0 to the pack's
// size, and the bar's own settings decide the look (the start scene shows
// the enemies left: the inverse of the kills, each kill brought in by value
// smoothing, so the fill glides down). `holder` shows while a pack is fought
// and hides between packs. The bar starts again (Initialize) at each pack.
// Lifecycle: LateUpdate, after the kills of the frame. The level run is
// looked up again at most every `kLookupFrames` frames while there is none,
// and the level's enemies are listed once per run.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/enemies/enemy_roster.h"

class LevelRun;
class GOLineProgressBar;

class PackBar : public rs::Component {
public:
    rs::Ref<GOLineProgressBar> bar;
    rs::Ref<rs::GameObject> holder;  // shown while a pack is fought

    void Awake() override;
    void LateUpdate() override;

    // The kills brought into the bar, and the size of the pack it counts.
    int kills() const { return kills_; }
    int packSize() const { return size_; }

    static constexpr int kLookupFrames = 30;

private:
    void Show(bool on);

    rs::Ref<LevelRun> run_;
    EnemyRoster enemies_;  // the run's level's enemies
    int lookupIn_ = 0;
    bool fighting_ = false;
    int kills_ = 0;
    int size_ = 0;
};
