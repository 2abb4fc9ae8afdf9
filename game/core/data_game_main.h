// game/core/data_game_main.h
// The tuning asset "DataGameMain" (content/resources/DataGameMain.json):
// drag sensitivity, health-bar smoothing, camera transition speed and death
// impulse. Self-registered: the constructor and Init() make it the Default.
#pragma once

#include "engine/core/asset.h"
#include "engine/tween/ease.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class DataGameMain : public rs::Asset {
public:
    DataGameMain();
    ~DataGameMain() override;

    // The asset registered last (null before any was made).
    static DataGameMain* Default() { return _default; }

    int Scores() const { return scores; }
    void Scores(int value) { scores = value; }

    // Controll Settings
    float dragSensetivity = 1;  // multiplies the crosshair's drag
    // Visual and Animation
    float healthBarChangeSmoothness = 1;
    float playerCameraTransitionSpeed = 2.5f;
    float playerDeathRigidbodyForce = 10;                // impulse on each ragdoll body
    float playerDeathCameraHeight = 10;                  // read by nothing
    rs::Ease playerDeathCameraEase = rs::Ease::OutCirc;  // read by nothing

    // Makes this asset the Default and writes "DataGameMain Initialized".
    void Init();

    static void Fields(rs::TypeBuilder<DataGameMain>& t);

private:
    // Cleared only when the asset it points to goes away, so it never
    // dangles; otherwise the last asset made or initialised stays.
    static inline DataGameMain* _default = nullptr;
    int scores = 0;
};
