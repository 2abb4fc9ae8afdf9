// game/progressbars/example_samples.h
// Usage samples of the bars from code. They are plain classes, not
// components: no scene runs them, and their enable and start operations are
// called only by whoever owns them (ExampleTreeController makes trees).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/progressbars/example_bars.h"

// A character whose object bar is its health bar.
class ExampleGOWithHealth {
public:
    rs::Ref<ExampleGOLineProgressBar> healthBar;
    float currentHP = 100;
    float maxHP = 100;

    void OnEnable();
    void Start();
    void ApplyDamage(float damage);
    void Death() {}

private:
    rs::ScopedConnection healthFinished_;  // Death on the bar's finish, until this goes or enables again
};

// A tree whose health is shown on the HealthExampleTreeProgressBar channel.
class ExampleTree {
public:
    float maxHealth = 100;
    float currentHealth = 0;
    InitialData<HealthExampleTreeProgressBar> initialData;
    UpdateData<HealthExampleTreeProgressBar> updateData;

    void InitializeHealthBar();
    void ApplyDamage(float amount);
    void FallDown() {}
    void OnHealthFinished(OnFinishProgress<HealthExampleTreeProgressBar>) {}
};

// Counts felled trees on the StageExampleTreeProgressBar channel: each
// finish of the tree health channel fells one tree, grows a new one and
// sends the count.
class ExampleTreeController {
public:
    int felledTreesCountToWin = 5;
    int felledTreesCount = 0;
    InitialData<StageExampleTreeProgressBar> initialData;
    UpdateData<StageExampleTreeProgressBar> updateData;
    std::vector<std::unique_ptr<ExampleTree>> trees;

    void OnEnable();
    void OnDisable();
    void Start();
    void FinishGame() {}

private:
    void OnTreeFelled(OnFinishProgress<HealthExampleTreeProgressBar>);
    void OnStagesFinished(OnFinishProgress<StageExampleTreeProgressBar>) {}
    // The channel listeners capture this plain object, so they leave with it.
    rs::ScopedConnection treeFelled_;
    rs::ScopedConnection stagesFinished_;
};
