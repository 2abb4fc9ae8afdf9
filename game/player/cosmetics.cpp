// game/player/cosmetics.cpp
#include "game/player/cosmetics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"

// Holds two independent components. In BlinkController the Blink routine raises a flag on its
// rhythm and Update turns the flag into a blend weight, carrying on after the flag drops until the
// eye shape is nearly back at 0. HairController replaces a child of the head with a copy of a
// template.
void BlinkController::Start() {
    mesh = rs::Ref<rs::SkinnedMeshRenderer>(gameObject().GetComponent<rs::SkinnedMeshRenderer>());
    // The routine's first pause is taken now, with the editor frequency.
    StartCoroutine(Blink());
    if (randomValues) {
        frequency = rs::Random::Range(1.5f, 2.0f);
        speed = rs::Random::Range(10.0f, 13.0f);
    }
}

rs::Routine BlinkController::Blink() {
    // One routine that starts over, rather than a new routine per blink: the
    // same pauses and blinks, and no routine frame made every few seconds by
    // every face in a fight.
    for (;;) {
        co_await rs::WaitForSeconds{frequency};
        blink = true;
        blinkProgress = 100;
        if (multiBlinking) {
            co_await rs::WaitForSeconds{kMultiBlinkSeconds};
            blink = false;
        }
    }
}

void BlinkController::Update() {
    if (!blink && blinkProgress <= 1) return;
    // The sine gives 0 to 200 and the clamp cuts it at 100: a sine of -0.5 gives weight 50, one of
    // 0.5 gives 150, cut to 100. The phase comes from the game clock, not from the start of the
    // blink.
    const float w = std::clamp(std::sin(rs::Time::time() * speed) * 100 + 100, -1.0f, 100.0f);
    blinkProgress = w;
    mesh->SetBlendShapeWeight(0, w);
    // A single blink uses up the flag in its first frame; from then on blinkProgress above 1 keeps
    // Update going.
    if (!multiBlinking) blink = false;
}

void HairController::Swap(const char* part, const rs::GameObject& original) {
    rs::Transform& parent = *head;
    rs::Scene& scene = rs::Engine::Get().scene();
    // The current piece is the copy an earlier swap made, or the child named
    // like the part ("Face", "Hair") that the model came with.
    const std::string cloneName = original.name() + "(Clone)";
    // Walks a copy of the list, since destroying a child at once changes the parent's own list.
    // The new piece is made after the loop, or its clone name would get it removed too.
    for (rs::Transform* child : std::vector<rs::Transform*>(parent.children())) {
        const std::string& name = child->gameObject().name();
        if (name == cloneName || name == part) scene.DestroyImmediate(child->gameObject());
    }
    scene.Instantiate(original, &parent, false);
}

void HairController::ChangeFace() { Swap("Face", *face); }

void HairController::ChangeHair() { Swap("Hair", *hair); }

RS_COMPONENT(BlinkController, "BlinkController") {
    t.field("speed", &BlinkController::speed)
        .field("frequency", &BlinkController::frequency)
        .field("multiBlinking", &BlinkController::multiBlinking)
        .field("randomValues", &BlinkController::randomValues)
        .field("mesh", &BlinkController::mesh)
        .hidden()
        .field("blinkProgress", &BlinkController::blinkProgress)
        .hidden()
        .field("blink", &BlinkController::blink)
        .hidden();
}

RS_COMPONENT(HairController, "HairController") {
    t.field("head", &HairController::head)
        .field("hair", &HairController::hair)
        .field("face", &HairController::face)
        .operation("ChangeFace", &HairController::ChangeFace)
        .operation("ChangeHair", &HairController::ChangeHair);
}
