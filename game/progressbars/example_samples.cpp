// game/progressbars/example_samples.cpp
#include "game/progressbars/example_samples.h"

void ExampleGOWithHealth::OnEnable() {
    healthFinished_ = healthBar.checked()->OnProgressFinished().Add([this] { Death(); });
}

void ExampleGOWithHealth::Start() { healthBar.checked()->Initialize(0, maxHP, currentHP); }

void ExampleGOWithHealth::ApplyDamage(float damage) {
    currentHP -= damage;
    healthBar.checked()->UpdateCurrentProgress(currentHP);
}

void ExampleTree::InitializeHealthBar() {
    // Health and bar both start at the maximum, so the bar counts down.
    currentHealth = maxHealth;
    initialData = {0, maxHealth, maxHealth};
    HealthExampleTreeProgressBar::InitializeProgress.Invoke(initialData);
}

void ExampleTree::ApplyDamage(float amount) {
    currentHealth -= amount;
    updateData.CurrentValue = currentHealth;
    HealthExampleTreeProgressBar::UpdateProgress.Invoke(updateData);
}

void ExampleTreeController::OnEnable() {
    treeFelled_ = HealthExampleTreeProgressBar::OnProgressFinished.Add(
        [this](OnFinishProgress<HealthExampleTreeProgressBar> f) { OnTreeFelled(f); });
    stagesFinished_ = StageExampleTreeProgressBar::OnProgressFinished.Add(
        [this](OnFinishProgress<StageExampleTreeProgressBar> f) { OnStagesFinished(f); });
}

void ExampleTreeController::OnDisable() {
    treeFelled_.Remove();
    stagesFinished_.Remove();
}

void ExampleTreeController::Start() {
    // The range ends at the number of trees to fell, so with the default 5 the fifth one sends the
    // end value.
    initialData = {0, static_cast<float>(felledTreesCountToWin), 0};
    StageExampleTreeProgressBar::InitializeProgress.Invoke(initialData);
}

void ExampleTreeController::OnTreeFelled(OnFinishProgress<HealthExampleTreeProgressBar>) {
    felledTreesCount += 1;
    // Earlier trees stay in the list, and unique_ptr keeps their addresses stable as it grows.
    trees.push_back(std::make_unique<ExampleTree>());
    trees.back()->InitializeHealthBar();
    updateData.CurrentValue = static_cast<float>(felledTreesCount);
    StageExampleTreeProgressBar::UpdateProgress.Invoke(updateData);
}
