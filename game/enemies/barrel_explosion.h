// game/enemies/barrel_explosion.h
// An exploding barrel, set off by a direct projectile or rocket hit. The
// blast damages the enemy body colliders and pushes the rigid bodies inside
// its radius, spawns the effect and deactivates the barrel. It does not set
// off other barrels (it only pushes them) and does not hurt the player.
#pragma once

#include <vector>

#include "engine/audio/sound.h"
#include "engine/core/component.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/collider.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class BarrelExplosion : public rs::Component {
public:
    void Awake() override;
    void Explode();
    // The blast's reach in world units and its damage to each enemy body
    // collider in it (read by the autoplay player).
    float Radius() const { return radius; }
    float Damage() const { return damage; }

    static void Fields(rs::TypeBuilder<BarrelExplosion>& t);

private:
    bool radiusGizmo = false;  // editor drawing only
    float radius = 0;          // world units
    float power = 0;           // explosion force strength
    float damage = 0;          // to each enemy body collider in the blast
    rs::Ref<rs::ParticleSystem> VFX;
    rs::Sound blastSound{"barrel_blast"};  // at the barrel
    std::vector<rs::Ref<rs::Collider>> colliders;  // found by the last blast
};
