// game/feedback/hit_feedback.h
// What a hit and a kill show the player: a damage number over every enemy
// hit (white for the body, gold for the head) and a praise caption on the
// HUD for a killing head shot ("Good"), two kills in quick succession
// ("Perfect") and three or more ("Insane"). The praise is raised on the event
// hub as well, where its log line stands. It sits on the player and listens
// to every enemy's hit and death while it is enabled.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/core/observer.h"
#include "game/feedback/stimul_type.h"

class Enemy;


class HitFeedback : public rs::Component {
public:
    rs::Ref<rs::GameObject> damageNumber;  // template: a DamageText on a world-space canvas
    rs::Ref<rs::GameObject> praise;        // template: a StimulationText, spawned on the HUD
    float multiKillSeconds = 1.5f;         // game seconds between kills that count as one streak
    float numberSeconds = 0.9f;            // game seconds a damage number lives
    float praiseSeconds = 1.2f;            // game seconds a praise caption lives

    void OnEnable() override;
    void OnDisable() override;

    // The praise level of a kill: the streak's length (kills within
    // multiKillSeconds of the one before) and whether a head shot made it.
    static StimulType PraiseFor(int streak, bool headshot);

private:
    void EnemyHit(Enemy& enemy, float damage, bool headshot);
    void EnemyKilled(Enemy& enemy, bool headshot);
    void Praise(StimulType level);
    void Show(StimulType level);  // the caption on the HUD

    rs::Ref<Observer> hub;           // the event hub of the scene, when there is one
    rs::Ref<rs::GameObject> shown;  // the caption on the HUD, until its time is up
    int streak = 0;
    float lastKill = -1000;  // game time of the last kill
};
