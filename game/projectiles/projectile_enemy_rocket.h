// game/projectiles/projectile_enemy_rocket.h
// An enemy's rocket. It flies like the player's rocket (a step from each
// frame's time, so slow motion slows it) and explodes on whatever it meets:
// the raised shield, the ground, a wall or the player. The blast reaches
// behind cover: a player whose hit collider lies inside `radius` loses
// `blastDamage` points of health even when the shield took the rocket, and
// `hitDamage` (not both) when the rocket strikes the player itself. So a
// rocket is softened by the shield, never stopped by it, and a player who
// hides from a launcher still pays: it must be shot first.
//
// The blast hurts no enemy (no friendly fire), sets off a barrel or breaks
// a prop it strikes, pushes the rigid bodies inside the radius as the
// player's rocket does, and leaves the `puff`. A rocket whose time runs out
// unexploded leaves nothing. After game over it still explodes, harmlessly
// (the dead player takes no hits).
#pragma once

#include "engine/audio/sound.h"
#include "game/projectiles/projectile_enemy.h"

class PlayerDamageTracker;

class ProjectileEnemyRocket : public ProjectileEnemy {
public:
    void Awake() override;
    void raycast() override;
    void DamageTracker(const rs::RaycastHit& hit) override;
    void DestoyPrijictile() override {}
    // The blast; ends the rocket.
    void Explode() { Blast(nullptr); }
    float Radius() const { return radius; }
    void ResetForReplay() override {
        ProjectileEnemy::ResetForReplay();
        exploded_ = false;
    }

    static void Fields(rs::TypeBuilder<ProjectileEnemyRocket>& t);

protected:
    ProjectileFlight::Kind FlightKind() const override { return ProjectileFlight::Kind::FrameTime; }

private:
    // The blast, with the player's tracker when the rocket struck it.
    void Blast(PlayerDamageTracker* struck);

    float radius = 0;     // world units the blast reaches
    int hitDamage = 3;    // health points a direct hit on the player takes
    int blastDamage = 1;  // health points the blast takes from a player inside the radius
    bool exploded_ = false;
    rs::Sound blastSound{"rocket_blast"};  // at the blast's centre
};
