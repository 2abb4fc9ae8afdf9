// game/progressbars/demo_widgets.cpp
#include "game/progressbars/demo_widgets.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/io/scene_manager.h"
#include "engine/math/math.h"
#include "engine/ui/button.h"

// Holds three independent demo components: a click handler that loads a scene, a one-time switch
// between two labels, and a rotation recomputed every frame.
void NextExample::Start() {
    rs::Button& button = *rs::Ref<rs::Button>(gameObject().GetComponent<rs::Button>()).checked();
    const int index = sceneIndex;
    // Captures a copy of the index and not the component, so later changes to sceneIndex do not
    // reach the handler.
    button.onClick.Add([index] { rs::SceneManager::LoadScene(index); });
}

void TextControl::Start() {
    editorText.checked()->SetActive(false);
    playModeText.checked()->SetActive(true);
}

// The angle comes from absolute time and not from the previous rotation, so no error builds up; it
// first reaches 25 degrees at about 1.57 seconds.
void SimpleRot::Update() { transform().SetRotation(rs::Euler(0, std::sin(rs::Time::time()) * 25.0f, 0)); }

RS_COMPONENT(NextExample, "NextExample") { t.field("sceneIndex", &NextExample::sceneIndex); }
RS_COMPONENT(TextControl, "TextControl") {
    t.field("editorText", &TextControl::editorText).field("playModeText", &TextControl::playModeText);
}
RS_COMPONENT(SimpleRot, "SimpleRot") {}
