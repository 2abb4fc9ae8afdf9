// tests/game/feedback/threat_indicator_test.cpp
// The HUD's danger gauge in a small fight: the gauge (a slider, its value
// writer and the needle gauge, as the start scene has them) shows while an
// enemy of the current pack stands off screen once the pack is about to
// fire, and its needle turns towards that enemy; it hides for enemies in
// sight, dead ones and after the pack.
#include <gtest/gtest.h>

#include "combat_world.h"
#include "engine/ui/slider.h"
#include "game/feedback/directional_indicator_arc.h"
#include "game/feedback/threat_indicator.h"

using nlohmann::json;

namespace {

json Gauge() {
    auto rect = [] { return json{{"type", "RectTransform"}, {"sizeDelta", {80, 80}}}; };
    return {{"name", "Threat"},
            {"components", json::array({{{"type", "ThreatIndicator"}, {"gauge", {{"ref", "Level/Threat/Gauge"}}}}})},
            {"children",
             json::array({{{"name", "Gauge"},
                           {"components",
                            json::array({rect(),
                                         {{"type", "Slider"}, {"minValue", -180}, {"maxValue", 180}},
                                         {{"type", "DirectionalIndicator_Slider"}},
                                         {{"type", "DirectionalIndicator_Arc"},
                                          {"rollBar", {{"ref", "Level/Threat/Gauge"}}},
                                          {"pinContainer", {{"ref", "Level/Threat/Gauge/Pin"}}},
                                          {"step", 180}}})},
                           {"children", json::array({{{"name", "Pin"}, {"components", json::array({rect()})}}})}}})}};
}

struct GaugeWorld {
    CombatWorld w;
    explicit GaugeWorld(json pack) : w(Packs{std::move(pack)}, json::array({Gauge()})) {}
    explicit GaugeWorld(Packs packs) : w(std::move(packs), json::array({Gauge()})) {}
    ThreatIndicator& indicator() { return w.Get<ThreatIndicator>("World/Level/Threat"); }
    rs::GameObject& gauge() { return w.Find("World/Level/Threat/Gauge"); }
    float needle() { return w.Get<DirectionalIndicator_Arc>("World/Level/Threat/Gauge").resultRotation.z; }
};

// The view is the player's camera at (0, 1.5, 0), looking along +z.
TEST(ThreatIndicatorTest, PointsAtTheEnemyOffScreenOnceThePackIsAboutToFire) {
    struct Case {
        const char* name;
        rs::Vec3 at;
        bool shows;
        float bearing;  // degrees right of the view
    };
    const Case cases[] = {
        {"in sight ahead", {0, 0, 10}, false, 0},
        {"off the right edge", {10, 0, 4}, true, 68},
        {"off the left edge", {-10, 0, 4}, true, -68},
        {"behind on the right", {3, 0, -6}, true, 153},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GaugeWorld g(json::array({EnemyAt("E", c.at)}));
        // First-shot delay 1 s, the warning half a second before: hidden
        // for the first 32 frames of 1/64 s, shown from the 33rd.
        g.w.h.Step(32);
        EXPECT_FALSE(g.gauge().activeSelf());
        g.w.h.Step();
        EXPECT_EQ(g.gauge().activeSelf(), c.shows);
        EXPECT_EQ(g.indicator().showing(), c.shows);
        if (!c.shows) continue;
        EXPECT_NEAR(g.indicator().bearing(), c.bearing, 1.0f);
        // The writer negates: the needle turns clockwise (negative) for an
        // enemy to the right.
        g.w.h.Step();
        EXPECT_NEAR(g.needle(), -g.indicator().bearing(), 1e-3f);
    }
}

// The half second before the first shot is game time, capped per frame: at
// half speed it takes twice the frames; under a cap of 0.08 s, 0.25 s frames
// count 0.08 s (0.04 s at half speed). Hidden for `hidden` frames after the
// fight is armed in the first, shown from the next.
TEST(ThreatIndicatorTest, TheWarningWaitsOnTheCappedGameClock) {
    struct Clock {
        float scale, frame;
        int hidden;
    } clocks[] = {{1, 1.0f / 64, 32}, {0.5f, 1.0f / 64, 64}, {1, 0.25f, 7}, {0.5f, 0.25f, 13}};
    for (const Clock& c : clocks) {
        SCOPED_TRACE(::testing::Message() << "time scale " << c.scale << ", frames of " << c.frame << " s");
        GaugeWorld g(json::array({EnemyAt("E", {10, 0, 4})}));
        g.w.h.engine().time().maximumDeltaTime = 0.08f;
        rs::Time::SetTimeScale(c.scale);
        for (int i = 0; i < c.hidden; ++i) g.w.h.engine().Step(c.frame);
        EXPECT_FALSE(g.gauge().activeSelf());
        g.w.h.engine().Step(c.frame);
        EXPECT_TRUE(g.gauge().activeSelf());
        rs::Time::SetTimeScale(1);
    }
}

TEST(ThreatIndicatorTest, HidesWhenTheEnemyDiesOrThePackIsOver) {
    for (bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "killed" : "pack over");
        GaugeWorld g(json::array({EnemyAt("E", {10, 0, 4})}));
        g.w.h.Step(40);
        ASSERT_TRUE(g.gauge().activeSelf());
        if (kill)
            g.w.enemy("Packs/Pack1/E").SetDamage(100);
        else
            g.w.run().ShootingIndex = 1;
        g.w.h.Step();
        EXPECT_FALSE(g.gauge().activeSelf());
    }
}

// The nearer bearing of two off-screen enemies wins.
TEST(ThreatIndicatorTest, TheNearestBearingWins) {
    GaugeWorld g(json::array({EnemyAt("Far", {-3, 0, -6}), EnemyAt("Near", {10, 0, 4})}));
    g.w.h.Step(40);
    EXPECT_NEAR(g.indicator().bearing(), 68, 1.0f);
}

// Only the fought pack counts: a later pack's enemy off screen shows nothing
// until its pack is the current one.
TEST(ThreatIndicatorTest, OnlyTheCurrentPacksEnemiesCount) {
    GaugeWorld g(Packs{json::array({EnemyAt("Ahead", {0, 0, 10})}), json::array({EnemyAt("Later", {10, 0, 4})})});
    g.w.h.Step(40);
    EXPECT_FALSE(g.gauge().activeSelf());
    g.w.run().ShootingIndex = 1;
    g.w.h.Step();
    EXPECT_TRUE(g.gauge().activeSelf());
    EXPECT_NEAR(g.indicator().bearing(), 68, 1.0f);
}

}  // namespace
