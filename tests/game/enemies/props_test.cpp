// tests/game/enemies/props_test.cpp
// Barrels, breakable props, the fatal-hit push, the helicopter and the
// ripple clean-up.
#include <gtest/gtest.h>

#include "combat_world.h"
#include "engine/core/scene.h"
#include "engine/fx/particle_system.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "game/enemies/barrel_explosion.h"
#include "game/enemies/fatal_hit.h"
#include "game/enemies/helicopter.h"
#include "game/enemies/one_hit_destroy.h"

using nlohmann::json;

namespace {
// A damage of 1 lets the health an enemy loses count the blast's hits on it: 3 down to 2 means
// exactly one.
json Barrel(const std::string& name, rs::Vec3 at) {
    return Instance("props/Barrel", name, at, {{".", {{"BarrelExplosion", {{"damage", 1}}}}}});
}
}  // namespace

TEST(BarrelTest, BlastHurtsTheCurrentPackPushesBodiesAndSetsOffNoOtherBarrel) {
    CombatWorld w(Packs{json::array({EnemyAt("Near", {-2, 0, 5})}), json::array({EnemyAt("Later", {0, 0, 7})})},
                  json::array({Barrel("A", {0, 0, 5}), Barrel("B", {2, 0, 5})}));
    w.h.Step(2);
    Enemy& near = w.enemy("Packs/Pack1/Near");
    Enemy& later = w.enemy("Packs/Pack2/Later");
    rs::GameObject& b = w.Find("World/Level/B");
    rs::Vec3 laterChest = w.Find("World/Level/Packs/Pack2/Later/Ragdoll").transform().position();
    rs::Vec3 bAt = b.transform().position();
    const rs::Vec3 aAt = w.Find("World/Level/A").transform().position();

    w.Get<BarrelExplosion>("World/Level/A").Explode();
    EXPECT_EQ(w.h.log().Count("Barrel hited"), 1);
    EXPECT_FALSE(w.Find("World/Level/A").activeSelf());
    // The barrel's own blast where it stood.
    rs::GameObject* blast = w.h.scene().Find("BarrelBlast(Clone)");
    ASSERT_NE(blast, nullptr);
    EXPECT_TRUE(blast->activeInHierarchy());
    EXPECT_EQ(blast->transform().position(), aAt);
    EXPECT_FLOAT_EQ(near.Health(), 2);   // one body collider in the radius
    EXPECT_FLOAT_EQ(later.Health(), 3);  // outside the current pack
    w.h.Step(4);
    EXPECT_TRUE(b.activeSelf());
    EXPECT_GT(b.GetComponent<rs::Rigidbody>()->velocity().x, 0);  // pushed away, not set off
    EXPECT_NE(b.transform().position(), bAt);
    // The later enemy's ragdoll, kinematic while it lives, stays put.
    EXPECT_EQ(w.Find("World/Level/Packs/Pack2/Later/Ragdoll").transform().position(), laterChest);
    EXPECT_EQ(w.h.log().Count("Barrel hited"), 1);
}

// Speed is force x time / mass. A hit point 0.1 away gives 50 x 0.02 / 1 = 1 unit per second, and
// one at 1.0 gives 500 x 0.02 / 1 = 10. The two cases together show that the push grows with the
// distance instead of fading with it.
TEST(BreakablePropTest, PiecesGetLooseWithAPushOf500PerUnitFromTheHitPoint) {
    struct Case {
        float distance, speed;  // a force of 500 x distance on a 1 kg piece over one 0.02 s step
    };
    for (Case c : {Case{0.1f, 1.0f}, Case{1.0f, 10.0f}}) {
        SCOPED_TRACE(c.distance);
        // The pack is empty because nothing here fights.
        CombatWorld w(Packs{json::array()}, json::array({Instance("props/Crate", "Crate", {0, 5, 5})}));
        w.h.Step();
        rs::GameObject& crate = w.Find("World/Level/Crate");
        auto pieces = crate.GetComponentsInChildren<rs::Rigidbody>(true);
        // The search includes inactive objects. The fixed count also keeps the loops below from
        // passing on an empty list.
        ASSERT_EQ(pieces.size(), 8u);
        for (auto* p : pieces) {
            EXPECT_TRUE(p->isKinematic());
            // Without gravity the push is what sets the pieces' speed, and they do not start to
            // fall once they are loose.
            p->SetUseGravity(false);
        }
        // The hit point lies straight in front of the crate's centre, on its -Z side, so the push
        // goes to +Z. Every piece is later expected to have the same z speed, so the distance that
        // counts is the one from the crate, not from each piece's own place.
        crate.GetComponent<OneHitDestroy>()->Explosion(crate.transform().position() - rs::Vec3(0, 0, c.distance));
        EXPECT_FALSE(crate.GetComponent<rs::MeshCollider>()->enabled());
        EXPECT_FALSE(crate.GetComponent<rs::MeshRenderer>()->enabled());
        // The force turns into velocity only in a physics step, so the speeds cannot be read right
        // after the call.
        w.h.Step(2);  // one physics step
        for (auto* p : pieces) {
            EXPECT_TRUE(p->gameObject().CompareTag("InteractiveFurniture"));
            EXPECT_FALSE(p->isKinematic());
            EXPECT_TRUE(p->gameObject().GetComponent<rs::MeshCollider>()->enabled());
            EXPECT_TRUE(p->gameObject().GetComponent<rs::MeshRenderer>()->enabled());
            // The tolerance is 2% of the expected speed: 0.02 for the slow case and 0.2 for the
            // fast one.
            EXPECT_NEAR(p->velocity().z, c.speed, c.speed * 0.02f);
        }
    }
}

TEST(FatalHitTest, ThrowsTheTargetUpAndBackFreeOfItsConstraints) {
    rs::Harness h;
    rs::GameObject& target = h.Create("Target");
    auto& body = target.AddComponent<rs::Rigidbody>();
    target.AddComponent<rs::CapsuleCollider>();
    // With everything frozen the throw could not move the body, so the hit has to lift the
    // constraints as well as set the speed.
    body.SetConstraints(rs::RigidbodyConstraints::FreezeAll);
    auto& hit = h.Create("Hitter").AddComponent<FatalHit>();
    // No frame is stepped after this call: the velocity must be in place when it returns, not left
    // as a force for the next physics step.
    hit.OnFatalHit(target.transform());
    EXPECT_EQ(body.constraints(), rs::RigidbodyConstraints::None);
    // The vector (0, 2, -1) is about 2.236 long, so at speed 100 the body gets about 89.4 upwards
    // and -44.7 along z.
    rs::Vec3 expected = rs::Normalized(rs::Vec3(0, 2, -1)) * 100.0f;
    EXPECT_NEAR(body.velocity().y, expected.y, 1e-3f);
    EXPECT_NEAR(body.velocity().z, expected.z, 1e-3f);
}

TEST(HelicopterTest, FliesOnOnceTheScriptedAnimationIsOver) {
    struct Case {
        const char* controller;
        int framesStill;  // frames before the straight flight begins
    };
    // The enemy animator has no "Helicopter" state: it flies in the first frame.
    for (Case c : {Case{"enemies/EnemyAnimator", 0}, Case{"props/HelicopterAnimator", 60}}) {
        SCOPED_TRACE(c.controller);
        rs::Harness h;
        json file = {{"format", "railshot-scene/1"},
                     {"root",
                      {{"name", "Heli"},
                       {"components",
                        json::array({{{"type", "Animator"}, {"controller", {{"asset", c.controller}}}},
                                     {{"type", "Helicopter"},
                                      {"upperPropeller", {{"ref", "Top"}}},
                                      {"backPropeller", {{"ref", "Back"}}},
                                      {"rotateSpeed", 10},
                                      {"moveSpeed", 0.5}}})},
                       {"children", json::array({{{"name", "Top"}}, {{"name", "Back"}}})}}}};
        // The tree is built complete and only then attached, so both propeller references have
        // their children to point at before the first frame runs.
        rs::GameObject& heli = rs::BuildTreeDetached(h.scene(), file, "heli");
        h.scene().Attach(heli);
        h.Step(1);
        rs::Transform& top = *heli.transform().Find("Top");
        // One frame turns each propeller by the whole rotateSpeed, 10 degrees, without scaling by
        // the frame time. The top one turns about its local Z axis and the back one about its
        // local Y axis.
        EXPECT_NEAR(rs::Angle(top.localRotation(), rs::AngleAxis(10, {0, 0, 1})), 0, 1e-2f);
        EXPECT_NEAR(rs::Angle(heli.transform().Find("Back")->localRotation(), rs::AngleAxis(10, {0, 1, 0})), 0, 1e-2f);
        h.Step(c.framesStill);
        if (c.framesStill > 0) {
            EXPECT_FLOAT_EQ(heli.transform().position().z, 0);
        }
        // The scripted case gets 200 more frames because the exact end of its animation is not
        // checked, only that flight has begun by then.
        h.Step(c.framesStill > 0 ? 200 : 1);
        EXPECT_FALSE(heli.GetComponent<rs::Animator>()->enabled());
        float z = heli.transform().position().z;
        EXPECT_GT(z, 0);
        h.Step(1);
        // moveSpeed is also a distance per frame: 0.5 is added in a single step, whatever the
        // frame lasts.
        EXPECT_NEAR(heli.transform().position().z - z, 0.5f, 1e-4f);  // per frame
    }
}

// A single burst of three particles living 0.2 s, with no looping and no steady emission, gives
// the effect a definite end.
TEST(RipplesDestroyerTest, RemovesTheEffectTheFrameAfterItsLastParticle) {
    rs::Harness h;
    json file = {{"format", "railshot-scene/1"},
                 {"root",
                  {{"name", "Ripples"},
                   {"components", json::array({{{"type", "ParticleSystem"},
                                                {"duration", 0.1},
                                                {"looping", false},
                                                {"burstCount", 3},
                                                {"rateOverTime", 0},
                                                {"startLifetime", 0.2}},
                                               {{"type", "RipplesDestroyer"}}})}}}};
    rs::GameObject& root = rs::BuildTreeDetached(h.scene(), file, "ripples");
    h.scene().Attach(root);
    auto* ps = root.GetComponent<rs::ParticleSystem>();
    // Stepping stops in the very frame the last particle dies. The object must still exist then
    // and be gone one frame later. The limit of 200 frames makes an effect that never ends fail
    // here instead of hanging the test.
    ASSERT_TRUE(h.StepUntil([&] { return !ps->IsAlive(true); }, 200));
    EXPECT_NE(h.scene().FindByPath("Ripples"), nullptr);
    h.Step();
    EXPECT_EQ(h.scene().FindByPath("Ripples"), nullptr);
}
