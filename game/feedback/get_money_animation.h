// game/feedback/get_money_animation.h
// The root of the money-flight template, a HUD object whose direct children
// are coin images. A copy appears over the enemy just killed, its coins spin
// and grow into place and fade in, then fly to the HUD money text; the
// callback (the money credit) runs _time seconds of real time after
// Initialize, and the copy ends _time seconds after Initialize: destroyed,
// or, when the fx system's pool made it, waiting there for the next flight
// (its coins put back where a new copy's stand).
//
// Awake fixes the end point. Relies on
// the level run's HUD holder (the money text), the main camera and tweens.
#pragma once

#include <functional>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/tween/tween.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class GetMoneyAnimation : public rs::Component {
public:
    rs::Vec3 Offset{0, 0, 0};               // added to the money text's position: the end point
    rs::Vec3 StartPositionOffset{0, 0, 0};  // world units added to the target before projecting
    rs::Sound coinsSound{"coins_fly"};      // where the kill was, as the coins burst out

    void Awake() override;
    void OnDisable() override;
    // Starts the flight over target; callback runs once, _time real seconds later.
    virtual void Initialize(rs::Transform& target, std::function<void()> callback);

    static void Fields(rs::TypeBuilder<GetMoneyAnimation>& t);

private:
    rs::Routine Coins();
    void PlaceCoins();

    struct CoinStart {
        rs::Vec3 position;
        rs::Vec2 anchored;
        rs::Quat rotation;
        rs::Vec3 scale;
        rs::Color color;
    };

    float _time = 1;  // seconds; every timing of the flight derives from it
    rs::Vec3 _endPosition{0, 0, 0};
    std::vector<CoinStart> coinStarts_;  // the coins of a new copy, noted at its first play
    bool coinsNoted_ = false;
    std::vector<rs::Tween> tweens_;  // this play's tweens on the coins
};
