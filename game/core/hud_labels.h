// game/core/hud_labels.h
// Event-driven labels and reference holders of the screens: the score
// display, the end-panel level label, the effect reference holder and the
// field-of-view fit for tall screens.
#pragma once

#include "engine/camera/camera.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/ui/text.h"
#include "game/core/singleton.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class Observer;

// Adds the hub's OnAddingScore values and shows the sum.
class ScoreManager : public rs::Component {
public:
    void OnEnable() override { SubscribeToNecessaryEvets(); }
    void OnDestroy() override;
    void SubscribeToNecessaryEvets();

    static void Fields(rs::TypeBuilder<ScoreManager>& t);

private:
    void AddScore(int value);
    void UpdateScore();

    rs::Ref<rs::Text> scoreText;
    int score = 0;
    rs::Ref<Observer> subscribedHub;  // the hub AddScore was added to
};

// Shows "level N" when the hub raises OnLevelManagerLoaded.
class EndPanelLevelText : public rs::Component {
public:
    void OnEnable() override { SubscribeToNecessaryEvents(); }

    static void Fields(rs::TypeBuilder<EndPanelLevelText>& t);

private:
    void SubscribeToNecessaryEvents();
    void SetLevelText(int currentLevel);

    rs::Ref<rs::Text> levelText;
};

// Effect references of the screens; read by nothing.
class ReferenceHolder : public Singleton::Singleton<ReferenceHolder> {
public:
    rs::Ref<rs::GameObject> confettiVFX;
    rs::Ref<rs::GameObject> fireworkVFX;
    rs::Ref<rs::GameObject> stimulText;
};

// When created, fits the first camera's vertical field of view to the
// screen's height-to-width ratio: 60 degrees for 1.7..1.8, 75 for 2.1..2.2
// (both open ranges); any other ratio keeps the editor value. Runs once.
class ResolutionHandler : public rs::Component {
public:
    void Awake() override;

    static void Fields(rs::TypeBuilder<ResolutionHandler>& t);

private:
    void SetFieldOfView();

    rs::Ref<rs::Camera> camera;
};
