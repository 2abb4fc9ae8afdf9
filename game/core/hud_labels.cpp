// game/core/hud_labels.cpp
#include "game/core/hud_labels.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/math/math.h"
#include "game/core/observer.h"

// Turns hub events and the screen shape into display changes. ScoreManager adds up score events
// and rewrites its label after each, EndPanelLevelText writes the level number it is sent, and
// ResolutionHandler sets the camera's field of view once in Awake. ScoreManager keeps the hub it
// joined so that OnDestroy leaves that same one instead of asking for an instance again during
// teardown.
void ScoreManager::SubscribeToNecessaryEvets() {
    subscribedHub = Observer::Instance();
    subscribedHub->OnAddingScore.Add(this, &ScoreManager::AddScore);
}

void ScoreManager::OnDestroy() {
    // Leaves the hub it joined; when the hub went first (scene teardown)
    // there is nothing to leave.
    if (subscribedHub) subscribedHub->OnAddingScore.Remove(this, &ScoreManager::AddScore);
}

void ScoreManager::AddScore(int value) {
    score = rs::Mathf::SaturatingAdd(score, value);
    UpdateScore();
}

void ScoreManager::UpdateScore() { scoreText->text = std::to_string(score); }

void EndPanelLevelText::SubscribeToNecessaryEvents() {
    Observer::Instance()->OnLevelManagerLoaded.Add(this, &EndPanelLevelText::SetLevelText);
}

void EndPanelLevelText::SetLevelText(int currentLevel) {
    levelText->text = "level " + std::to_string(currentLevel);
}

void ResolutionHandler::Awake() {
    // Replaces any camera set in the editor. An active camera must exist by now.
    camera = rs::Engine::Get().scene().FindFirstActive<rs::Camera>();
    SetFieldOfView();
}

void ResolutionHandler::SetFieldOfView() {
    // Both sides are cast because integer division would drop the fraction: 1920 by 1080 gives
    // 1.78 and a field of view of 60, where integers would give 1. 2340 by 1080 gives 2.17 and 75.
    float r = static_cast<float>(rs::Screen::height()) / static_cast<float>(rs::Screen::width());
    if (r > 1.7f && r < 1.8f) camera->fieldOfView = 60;
    if (r > 2.1f && r < 2.2f) camera->fieldOfView = 75;
}

void ScoreManager::Fields(rs::TypeBuilder<ScoreManager>& t) {
    t.field("scoreText", &ScoreManager::scoreText)
        .field("score", &ScoreManager::score)
        .operation("SubscribeToNecessaryEvets", &ScoreManager::SubscribeToNecessaryEvets);
}

void EndPanelLevelText::Fields(rs::TypeBuilder<EndPanelLevelText>& t) {
    t.field("levelText", &EndPanelLevelText::levelText);
}

void ResolutionHandler::Fields(rs::TypeBuilder<ResolutionHandler>& t) {
    t.field("camera", &ResolutionHandler::camera);
}

RS_COMPONENT(ScoreManager, "ScoreManager") { ScoreManager::Fields(t); }
RS_COMPONENT(EndPanelLevelText, "EndPanelLevelText") { EndPanelLevelText::Fields(t); }
RS_COMPONENT(ReferenceHolder, "ReferenceHolder") {
    t.field("confettiVFX", &ReferenceHolder::confettiVFX)
        .field("fireworkVFX", &ReferenceHolder::fireworkVFX)
        .field("stimulText", &ReferenceHolder::stimulText);
}
RS_COMPONENT(ResolutionHandler, "ResolutionHandler") { ResolutionHandler::Fields(t); }
