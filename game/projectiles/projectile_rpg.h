// game/projectiles/projectile_rpg.h
// The player's rocket. Unlike other projectiles its step follows the time of
// each frame (so it covers _speed units per second of game time and slows
// with slow motion) and tests only this frame's stretch. Whatever it hits,
// it explodes: the blast damages the enemy bodies and pushes the rigid
// bodies inside `radius`. It never bounces and never hurts the player.
#pragma once

#include <vector>

#include "engine/audio/sound.h"
#include "engine/physics/collider.h"
#include "game/projectiles/projectile_base.h"

class ProjectileRPG : public ProjectileBase {
public:
    void Awake() override;
    void raycast() override;
    void DamageTracker(const rs::RaycastHit& hit) override;
    // The blast; ends the rocket.
    void Explode();
    // The blast's reach in world units, and its damage (read by the autoplay player).
    float Radius() const { return radius; }
    void ResetForReplay() override {
        ProjectileBase::ResetForReplay();
        colliders.clear();
    }

protected:
    ProjectileFlight::Kind FlightKind() const override { return ProjectileFlight::Kind::FrameTime; }

public:
    static void Fields(rs::TypeBuilder<ProjectileRPG>& t);

private:
    float radius = 0;  // world units
    float damage = 0;  // a direct hit, and each enemy body collider in the blast
    rs::Sound blastSound{"rocket_blast"};  // at the blast's centre
    std::vector<rs::Ref<rs::Collider>> colliders;  // found by the last blast
};
