// game/progressbars/demo_widgets.h
// Small components of the demonstration scenes: the button that loads
// another scene, the label switch and the swinging model.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

// On a button: a click loads the scene with build index sceneIndex.
class NextExample : public rs::Component {
public:
    int sceneIndex = 0;
    void Start() override;
};

// Before its first frame hides editorText and shows playModeText.
class TextControl : public rs::Component {
public:
    rs::Ref<rs::GameObject> editorText;
    rs::Ref<rs::GameObject> playModeText;
    void Start() override;
};

// Swings between -25 and +25 degrees about the world up axis:
// sin(game time in seconds) x 25.
class SimpleRot : public rs::Component {
public:
    void Update() override;
};
