// game/feedback/hit_marker.h
// The hit marker on the crosshair: each time an enemy takes a hit the mark
// flashes on and fades over `seconds` of real time (so slow motion does not
// stretch it), white for the body and `headColor`, `headGrow` times larger,
// for a head shot. It sits on the marker's image under the crosshair and
// listens to every enemy's hits while it is enabled.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/ui/image.h"

class Enemy;
namespace rs {
template <class T>
class TypeBuilder;
}

class HitMarker : public rs::Component {
public:
    rs::Ref<rs::Image> mark;  // when empty, the image on this object
    rs::Color bodyColor{1, 1, 1, 1};
    rs::Color headColor{1, 0.3f, 0.2f, 1};
    float seconds = 0.22f;   // real seconds from full to none
    float headGrow = 1.35f;  // the mark's size for a head shot, times its own

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // 1 just after a hit, 0 once faded.
    float shown() const { return shown_; }
    bool head() const { return head_; }

    static void Fields(rs::TypeBuilder<HitMarker>& t);

private:
    void EnemyHit(Enemy& enemy, float damage, bool headshot);
    void Show();

    rs::Vec2 size_{0, 0};  // the mark's own size
    float shown_ = 0;
    bool head_ = false;
};
