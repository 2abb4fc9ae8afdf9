// tests/engine/physics/trigger_test.cpp
// Trigger contacts: one enter per entry and one exit per leave, heard by
// the components of both objects (and of the body a collider belongs to),
// only when a body takes part, never within one body, silent when a
// collider leaves the world, and kept at long frames.
#include <stdexcept>

#include "engine/core/scene.h"
#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

using Triggers = PhysicsTest;
using Events = std::vector<std::string>;

class Thrower : public Component {
public:
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
};

// A static trigger volume at the origin and a kinematic ball far away.
class Visit : public PhysicsTest {
protected:
    BoxCollider& zone = Box("Zone", {0, 0, 0}, Vec3(2));
    SphereCollider& ball = Ball("Visitor", {-5, 0, 0});
    TriggerLog* zoneLog = nullptr;
    TriggerLog* ballLog = nullptr;

    void SetUp() override {
        zone.SetIsTrigger(true);
        zoneLog = &zone.gameObject().AddComponent<TriggerLog>();
        ballLog = &ball.gameObject().AddComponent<TriggerLog>();
        BodyOn(ball).SetIsKinematic(true);
        h.Step();
    }
    void MoveBall(const Vec3& p) {
        ball.transform().SetPosition(p);
        h.Step();
    }
};

TEST_F(Visit, EntryIsReportedOnceToBothObjectsAndLeavingOnce) {
    EXPECT_EQ(zoneLog->events, Events{});
    MoveBall({0.5f, 0, 0});
    EXPECT_EQ(zoneLog->events, Events{"enter Visitor"});
    EXPECT_EQ(ballLog->events, Events{"enter Zone"});
    for (float x : {0.0f, -0.5f, 1.2f}) MoveBall({x, 0, 0});  // still overlapping
    EXPECT_EQ(zoneLog->events, Events{"enter Visitor"});
    MoveBall({3, 0, 0});
    EXPECT_EQ(zoneLog->events, (Events{"enter Visitor", "exit Visitor"}));
    EXPECT_EQ(ballLog->events, (Events{"enter Zone", "exit Zone"}));
    MoveBall({3, 0.2f, 0});
    MoveBall({0, 0, 0});
    EXPECT_EQ(zoneLog->events, (Events{"enter Visitor", "exit Visitor", "enter Visitor"}));
}

TEST_F(Visit, LeavingTheWorldIsNoLeave) {
    MoveBall({0, 0, 0});
    ball.SetEnabled(false);
    h.Step();
    EXPECT_EQ(zoneLog->events, Events{"enter Visitor"});
    ball.SetEnabled(true);
    h.Step();
    EXPECT_EQ(zoneLog->events, (Events{"enter Visitor", "enter Visitor"}));
    ball.gameObject().SetActive(false);
    h.Step();
    ball.gameObject().SetActive(true);
    h.Step();
    EXPECT_EQ(zoneLog->events, (Events{"enter Visitor", "enter Visitor", "enter Visitor"}));
    h.scene().Destroy(ball.gameObject());
    h.Step(2);
    EXPECT_EQ(zoneLog->events.size(), 3u);
}

TEST_F(Visit, AFailingCallbackIsReportedAndTheOthersStillHear) {
    zone.gameObject().AddComponent<Thrower>();
    TriggerLog& second = zone.gameObject().AddComponent<TriggerLog>();
    MoveBall({0, 0, 0});
    EXPECT_EQ(second.events, Events{"enter Visitor"});
    EXPECT_EQ(ballLog->events, Events{"enter Zone"});
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 1u);
    EXPECT_TRUE(h.log().ContainsSubstring("OnTriggerEnter failed in"));
}

TEST_F(Triggers, AFallingBodyPassesThroughAndIsReportedOnce) {
    BoxCollider& zone = Box("Zone", {0, 0, 0}, {4, 1, 4});
    zone.SetIsTrigger(true);
    TriggerLog& log = zone.gameObject().AddComponent<TriggerLog>();
    SphereCollider& ball = Ball("Ball", {0, 2, 0});
    BodyOn(ball, 1, true);
    h.StepSeconds(1.5f);
    EXPECT_LT(ball.transform().position().y, -3) << "a trigger volume pushes nothing";
    EXPECT_EQ(log.events, (Events{"enter Ball", "exit Ball"}));
}

TEST_F(Triggers, NoContactsWithoutABodyOrWithinOneBody) {
    BoxCollider& zone = Box("Zone", {0, 0, 0}, Vec3(2));
    zone.SetIsTrigger(true);
    TriggerLog& log = zone.gameObject().AddComponent<TriggerLog>();
    Box("Scenery", {0.5f, 0, 0});  // overlaps, but neither has a body

    GameObject& body = Spawn("Body", {10, 0, 0});
    body.AddComponent<Rigidbody>().SetIsKinematic(true);
    BoxCollider& sensor = Box("Sensor", {0, 0, 0}, Vec3(2), &body.transform());
    sensor.SetIsTrigger(true);
    TriggerLog& sensorLog = sensor.gameObject().AddComponent<TriggerLog>();
    Box("Hull", {0.5f, 0, 0}, Vec3(1), &body.transform());
    h.Step(3);
    EXPECT_EQ(log.events, Events{});
    EXPECT_EQ(sensorLog.events, Events{});
}

TEST_F(Triggers, ATriggerOnABodyTellsTheBodysObjectTooAndFollowsIt) {
    // A shield-like trigger on a child of a moving body.
    GameObject& player = Spawn("Player", {0, 0, 0});
    Rigidbody& body = player.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    player.AddComponent<BoxCollider>();
    TriggerLog& playerLog = player.AddComponent<TriggerLog>();
    BoxCollider& shield = Box("Shield", {0, 0, 2}, Vec3(1), &player.transform());
    shield.SetIsTrigger(true);
    TriggerLog& shieldLog = shield.gameObject().AddComponent<TriggerLog>();
    SphereCollider& ball = Ball("Ball", {5, 0, 2}, 0.3f);
    TriggerLog& ballLog = ball.gameObject().AddComponent<TriggerLog>();

    h.Step();
    EXPECT_EQ(shieldLog.events, Events{});
    // The simulation carries the body, and its trigger, to the ball.
    body.SetVelocity({10, 0, 0});
    h.StepUntil([&] { return !shieldLog.events.empty(); }, 60);
    EXPECT_EQ(shieldLog.events, Events{"enter Ball"});
    EXPECT_EQ(playerLog.events, Events{"enter Ball"});
    EXPECT_EQ(ballLog.events, Events{"enter Shield"});
    EXPECT_NEAR(player.transform().position().x, 5 - 0.8f, 0.25f);
}

TEST_F(Triggers, ACollidersBodyHearsTheTriggerItEntersAndLeaves) {
    // The plain side of the contact is a child collider of a moving body:
    // the child and the body's object both hear the zone, once each way.
    BoxCollider& zone = Box("Zone", {0, 0, 0}, Vec3(2));
    zone.SetIsTrigger(true);
    TriggerLog& zoneLog = zone.gameObject().AddComponent<TriggerLog>();
    GameObject& enemy = Spawn("Enemy", {5, 0, 0});
    enemy.AddComponent<Rigidbody>().SetIsKinematic(true);
    TriggerLog& enemyLog = enemy.AddComponent<TriggerLog>();
    BoxCollider& hull = Box("Hull", {0, 0, 0}, Vec3(1), &enemy.transform());
    TriggerLog& hullLog = hull.gameObject().AddComponent<TriggerLog>();
    h.Step();
    enemy.transform().SetPosition({0, 0, 0});
    h.Step(2);
    enemy.transform().SetPosition({5, 0, 0});
    h.Step(2);
    EXPECT_EQ(zoneLog.events, (Events{"enter Hull", "exit Hull"}));
    EXPECT_EQ(hullLog.events, (Events{"enter Zone", "exit Zone"}));
    EXPECT_EQ(enemyLog.events, (Events{"enter Zone", "exit Zone"}));
}

TEST_F(Triggers, TwoTriggersMeetingReportOncePerSide) {
    BoxCollider& a = Box("A", {0, 0, 0});
    a.SetIsTrigger(true);
    BodyOn(a).SetIsKinematic(true);
    TriggerLog& logA = a.gameObject().AddComponent<TriggerLog>();
    BoxCollider& b = Box("B", {3, 0, 0});
    b.SetIsTrigger(true);
    TriggerLog& logB = b.gameObject().AddComponent<TriggerLog>();
    h.Step();
    b.transform().SetPosition({0.5f, 0, 0});
    h.Step(3);
    EXPECT_EQ(logA.events, Events{"enter B"});
    EXPECT_EQ(logB.events, Events{"enter A"});
}

// A bullet: a kinematic body with nothing solid, only a trigger sphere, on
// the IgnoreRaycast layer, moved by its transform through a trigger zone on
// another layer (the player's shield).
TEST_F(Triggers, ABulletsTriggerSphereSetsOffAZoneItFliesThrough) {
    BoxCollider& shield = Box("Shield", {0, 0, 0}, Vec3(1, 1, 0.2f));
    shield.SetIsTrigger(true);
    shield.gameObject().SetLayer(8);
    TriggerLog& shieldLog = shield.gameObject().AddComponent<TriggerLog>();
    SphereCollider& bullet = Ball("Bullet", {0, 0, -3}, 0.04f);
    bullet.SetIsTrigger(true);
    bullet.gameObject().SetLayer(Layers::kIgnoreRaycast);
    BodyOn(bullet).SetIsKinematic(true);
    TriggerLog& bulletLog = bullet.gameObject().AddComponent<TriggerLog>();
    h.Step();
    for (int i = 0; i < 12; ++i) {
        bullet.transform().SetPosition({0, 0, -3 + 0.5f * static_cast<float>(i)});
        h.Step();
    }
    EXPECT_EQ(shieldLog.events, (Events{"enter Bullet", "exit Bullet"}));
    EXPECT_EQ(bulletLog.events, (Events{"enter Shield", "exit Shield"}));

    // Casts that leave out its layer never see the bullet; the others do.
    bullet.transform().SetPosition({0, 0, 5});
    EXPECT_FALSE(Physics::Linecast({0, 0, 4}, {0, 0, 6}));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Linecast({0, 0, 4}, {0, 0, 6}, hit, Physics::AllLayers));
    EXPECT_EQ(hit.collider.get(), &bullet);
    EXPECT_EQ(hit.rigidbody.get(), bullet.attachedRigidbody());
    EXPECT_FALSE(Physics::Linecast({0, 0, 4}, {0, 0, 6}, Physics::AllLayers, QueryTriggerInteraction::Ignore));
}

// However long the frame, the simulation moves in 0.02 s steps of game time:
// a small ball flying at 8 m/s (0.16 m a step) through a 0.2 m thick
// trigger slab is seen entering and leaving, and one flying at a 0.2 m wall
// is stopped by it. One step per frame's game time (1/15 s: 0.53 m) would
// jump both.
TEST(LongFrames, NeitherTunnelThroughThinVolumes) {
    for (float frame : {1.0f / 60, 0.1f, 0.125f, 1.0f}) {
        SCOPED_TRACE(frame);
        Harness h(frame);
        GameObject& slab = h.Create("Slab");
        slab.transform().SetPosition({0, 0, 3});
        BoxCollider& zone = slab.AddComponent<BoxCollider>();
        zone.SetSize({4, 4, 0.2f});
        zone.SetIsTrigger(true);
        TriggerLog& zoneLog = slab.AddComponent<TriggerLog>();
        GameObject& wall = h.Create("Wall");
        wall.transform().SetPosition({5, 0, 3});
        wall.AddComponent<BoxCollider>().SetSize({4, 4, 0.2f});

        auto ball = [&](const char* name, float x) -> Rigidbody& {
            GameObject& g = h.Create(name);
            g.transform().SetPosition({x, 0, 0});
            g.AddComponent<SphereCollider>().SetRadius(0.1f);
            Rigidbody& r = g.AddComponent<Rigidbody>();
            r.SetUseGravity(false);
            r.SetDrag(0);
            return r;
        };
        Rigidbody& through = ball("Through", 0);
        Rigidbody& stopped = ball("Stopped", 5);
        h.Step();
        through.SetVelocity({0, 0, 8});
        stopped.SetVelocity({0, 0, 8});
        h.StepUntil([&] { return h.engine().time().time >= 1.0; });
        EXPECT_EQ(zoneLog.events, (Events{"enter Through", "exit Through"}));
        EXPECT_GT(through.transform().position().z, 7);
        EXPECT_LT(stopped.transform().position().z, 3);
        EXPECT_LT(stopped.velocity().z, 0.1f);
    }
}

}  // namespace
}  // namespace physics_test
