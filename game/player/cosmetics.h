// game/player/cosmetics.h
// Cosmetic components for character models. BlinkController drives the
// first blend shape of the face mesh with a clipped sine wave on a fixed or
// randomised rhythm; HairController swaps the face and hair objects under the
// head through editor-bound callbacks.
#pragma once

#include "engine/anim/skinned_mesh_renderer.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

class BlinkController : public rs::Component {
public:
    float speed = 10;      // radians per second of the blink sine
    float frequency = 2;   // seconds of game time between blink starts
    bool multiBlinking = false;  // follow the sine for 2 s per blink start
    bool randomValues = false;   // draw frequency and speed before the first frame
    rs::Ref<rs::SkinnedMeshRenderer> mesh;  // the face, on this object
    float blinkProgress = 0;  // 0 to 100: the weight of blend shape 0
    bool blink = false;

    void Start() override;
    void Update() override;

    static constexpr float kMultiBlinkSeconds = 2;

private:
    rs::Routine Blink();
};

class HairController : public rs::Component {
public:
    rs::Ref<rs::Transform> head;
    rs::Ref<rs::GameObject> hair;  // template of the hair put on by ChangeHair
    rs::Ref<rs::GameObject> face;  // template of the face put on by ChangeFace

    // Each removes the current face (or hair) under the head at once and puts
    // a new copy of the template there.
    void ChangeFace();
    void ChangeHair();

private:
    void Swap(const char* part, const rs::GameObject& original);
};
