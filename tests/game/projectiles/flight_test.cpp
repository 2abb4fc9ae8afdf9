// tests/game/projectiles/flight_test.cpp
// The flight pass's own bookkeeping and its contact volumes: bullets leaving
// the pass in any order leave only their own slots, and a registered box
// hears each projectile enter it once, never one that starts inside it.
// The bullets are blind (no hit effect), so only the pass moves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/box_collider.h"
#include "game/projectiles/projectile_contact.h"
#include "game/projectiles/projectile_flight.h"
#include "shots.h"

using nlohmann::json;

namespace {
constexpr float kPistolStep = 40.0f / 64.0f;  // ProjectilePistol: 40 units per second at 1/64 s frames
const rs::Vec3 kForward{0, 0, 1};

rs::GameObject& BlindProto(CombatWorld& w) {
    return Proto(w, "projectiles/ProjectilePistol", {{"ProjectileBase", {{"_hitEffectPrefab", nullptr}}}});
}

// A volume as the shield keeps one: its trigger box registered while it is
// enabled; every entry written down with the point it was reported at.
class Volume : public rs::Component, public ProjectileContactReceiver {
public:
    std::vector<rs::Vec3> entries;
    void OnEnable() override { ProjectileContacts::Register(*gameObject().GetComponent<rs::BoxCollider>(), *this); }
    void OnDisable() override { ProjectileContacts::Unregister(*this); }
    void OnProjectileEnter(rs::Component&, const rs::Vec3& at) override { entries.push_back(at); }
};

// A trigger box from z0 to z1, 4 wide and high, round the line x = 0, y = 0.
Volume& MakeVolume(CombatWorld& w, const std::string& name, float z0, float z1) {
    rs::GameObject& g = w.h.Create(name);
    g.transform().SetPosition({0, 0, (z0 + z1) / 2});
    auto& box = g.AddComponent<rs::BoxCollider>();
    box.SetIsTrigger(true);
    box.SetSize({4, 4, z1 - z0});
    return g.AddComponent<Volume>();
}
}  // namespace

TEST(FlightTest, BulletsLeavingInAnyOrderLeaveOnlyTheirOwnSlots) {
    // Three bullets side by side; the listed ones leave one per frame, by
    // destruction (as their timer ends them) or by deactivation.
    struct Case {
        std::vector<int> leaving;
        bool destroy;
    };
    const std::vector<Case> cases = {
        {{0, 2}, true}, {{0, 1}, true}, {{2, 0}, true}, {{1, 0, 2}, true}, {{0, 2}, false}, {{1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.destroy ? "destroyed" : "deactivated") << ", first " << c.leaving[0]
                                          << " then " << c.leaving[1]);
        CombatWorld w(Packs{json::array()});
        w.h.Step();
        rs::GameObject& proto = BlindProto(w);
        std::vector<rs::GameObject*> bullets;
        for (int b = 0; b < 3; ++b) bullets.push_back(&Fire(w, proto, {2.0f * static_cast<float>(b), 0, 0}, kForward));
        w.h.Step();
        std::vector<bool> gone(3, false);
        for (int leaving : c.leaving) {
            if (c.destroy)
                w.scene().Destroy(*bullets[static_cast<size_t>(leaving)]);
            else
                bullets[static_cast<size_t>(leaving)]->SetActive(false);
            gone[static_cast<size_t>(leaving)] = true;
            w.h.Step();  // a destroyed one goes at this frame's end
            std::vector<float> before(3, 0);
            for (size_t b = 0; b < 3; ++b)
                if (!gone[b]) before[b] = bullets[b]->transform().position().z;
            w.h.Step();
            int live = 0;
            for (size_t b = 0; b < 3; ++b) {
                if (gone[b]) continue;
                ++live;
                EXPECT_NEAR(bullets[b]->transform().position().z - before[b], kPistolStep, 1e-4f) << "bullet " << b;
            }
            EXPECT_EQ(ProjectileFlight::Get().liveCount(), live);
        }
        if (!c.destroy) {
            // Back on: each rejoins and flies on from where it stopped.
            for (int back : c.leaving) {
                rs::GameObject& b = *bullets[static_cast<size_t>(back)];
                const float z = b.transform().position().z;
                b.SetActive(true);
                w.h.Step();
                EXPECT_NEAR(b.transform().position().z - z, kPistolStep, 1e-4f) << "bullet " << back << " back";
            }
            EXPECT_EQ(ProjectileFlight::Get().liveCount(), 3);
        }
    }
}

// A bullet's test segment runs from its position two steps ahead (1.25
// units). Fired from z = 0 at a box from z = 4 to 7, the segment first meets
// it from z = 3.125 (the sixth frame) and stays in it for seven frames.
TEST(FlightTest, AVolumeHearsEachEntryOnceAndNoneFromInside) {
    struct Case {
        const char* what;
        std::vector<float> from;  // the bullets' muzzles on the z axis
        std::vector<float> heardAt;
    };
    const std::vector<Case> cases = {
        {"crossing it: one entry, where the segment first meets it", {0}, {3.125f}},
        {"two bullets: one entry each", {0, -0.5f}, {3.125f, 3.25f}},
        {"fired from inside: none, then or on the way out", {5}, {}},
        {"fired from just before it: at once", {3.5f}, {3.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CombatWorld w(Packs{json::array()});
        Volume& v = MakeVolume(w, "Volume", 4, 7);
        w.h.Step();
        rs::GameObject& proto = BlindProto(w);
        for (float z : c.from) Fire(w, proto, {0, 0, z}, kForward);
        w.h.Step(24);  // all of them through it and on past
        ASSERT_EQ(v.entries.size(), c.heardAt.size());
        for (size_t k = 0; k < c.heardAt.size(); ++k) EXPECT_NEAR(v.entries[k].z, c.heardAt[k], 1e-3f) << k;
    }
}

TEST(FlightTest, VolumesComeAndGoWithoutFalseEntries) {
    // Two volumes on one line; the bullet is inside the second when the first
    // is switched off (its place in the list taken by the other) or its box
    // disabled, and then back on.
    for (bool wholeComponent : {true, false}) {
        SCOPED_TRACE(wholeComponent ? "receiver disabled" : "box disabled");
        CombatWorld w(Packs{json::array()});
        Volume& far = MakeVolume(w, "Far", 20, 22);
        Volume& near = MakeVolume(w, "Near", 4, 7);
        w.h.Step();
        rs::GameObject& bullet = Fire(w, BlindProto(w), {0, 0, 0}, kForward);
        // The frame it enters the near one; in the next, its segment still
        // starts outside it.
        ASSERT_TRUE(w.h.StepUntil([&] { return !near.entries.empty(); }, 12));
        auto off = [&](bool on) {
            if (wholeComponent)
                far.SetEnabled(on);
            else
                far.gameObject().GetComponent<rs::BoxCollider>()->SetEnabled(on);
        };
        off(false);
        w.h.Step();
        EXPECT_EQ(near.entries.size(), 1u) << "still inside the near one";
        off(true);
        w.h.Step();
        EXPECT_EQ(near.entries.size(), 1u);
        ASSERT_LT(bullet.transform().position().z, 7);  // still inside
        w.h.Step(40);
        EXPECT_EQ(near.entries.size(), 1u);
        EXPECT_EQ(far.entries.size(), 1u) << "the far one hears it once it gets there";
    }
}
