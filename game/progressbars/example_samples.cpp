// game/progressbars/example_samples.cpp
#include "game/progressbars/example_samples.h"

// Shows two ways of driving bars from plain code: a character calls its own bar, while trees and
// their controller talk over static channels. Damage goes out on the health channel; when that
// channel reports a finish, the controller counts the tree, starts another on the same channel and
// sends the count to the stage channel.
void ExampleGOWithHealth::OnEnable() { healthBar.checked()->OnProgressFinished().Add([this] { Death(); }); }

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

// The callbacks capture this plain object, so they leave when it goes.
ExampleTreeController::~ExampleTreeController() { OnDisable(); }

void ExampleTreeController::OnEnable() {
    // The id is kept because a lambda, unlike an object and method pair, gives Remove nothing to
    // recognise it by.
    treeFelledId_ = HealthExampleTreeProgressBar::OnProgressFinished.Add(
        [this](OnFinishProgress<HealthExampleTreeProgressBar> f) { OnTreeFelled(f); });
    stagesFinishedId_ = StageExampleTreeProgressBar::OnProgressFinished.Add(
        [this](OnFinishProgress<StageExampleTreeProgressBar> f) { OnStagesFinished(f); });
}

void ExampleTreeController::OnDisable() {
    if (treeFelledId_) HealthExampleTreeProgressBar::OnProgressFinished.Remove(treeFelledId_);
    if (stagesFinishedId_) StageExampleTreeProgressBar::OnProgressFinished.Remove(stagesFinishedId_);
    // Zero marks no subscription, so the destructor does nothing more after an explicit OnDisable.
    treeFelledId_ = stagesFinishedId_ = 0;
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
