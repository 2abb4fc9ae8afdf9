// tests/engine/fx/fx_alloc_test.cpp
// A template's effect pool that has grown to 16 copies grows ahead of its
// plays: bounce sparks spawned at a varying rate allocate in a few frames
// on the way to their peak and in none once the pool holds it; copies made
// ahead write no trace line until they are played, then the line a new
// copy writes, and when their template goes they go without one. Every allocation of this
// test executable is counted (engine/core/testing/alloc_counter.h).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/testing/alloc_counter.h"
#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/fx/particle_system.h"
#include "engine/io/scene_loader.h"

using namespace rs;

namespace {
// Sparks spawned on frame f: a rate that comes and goes, 1 to 7 a frame.
int SparksOn(int f) {
    static constexpr int kPattern[] = {3, 5, 1, 7, 4, 2, 6};
    return kPattern[f % 7];
}
// The trace's lines, "kind path", while it lives.
struct TracedLines {
    std::vector<std::string> lines;
    TracedLines() {
        Trace::SetSink([this](std::string_view kind, nlohmann::json f) {
            lines.push_back(std::string(kind) + " " + f["path"].get<std::string>());
        });
    }
    ~TracedLines() { Trace::SetSink({}); }
    TracedLines(const TracedLines&) = delete;
    TracedLines& operator=(const TracedLines&) = delete;
};

}  // namespace

TEST(FxPoolAllocation, ASparkPoolGrowsInAFewStepsThenSpawnsAllocateNothing) {
    Harness h(1.0f / 60);
    FxSystem& fx = Engine::Get().System<FxSystem>();
    GameObject* tmpl = Templates::Load("projectiles/Sparks");
    ASSERT_NE(tmpl, nullptr);
    h.Step();
    int allocating = 0;
    auto frame = [&](int f) {
        return AllocationsIn([&] {
            for (int k = 0; k < SparksOn(f); ++k) fx.SpawnPooled(*tmpl, Vec3(float(k), 1, 0), LookRotation(Vec3(0, 0, 1), kUp));
            h.Step();
        });
    };
    // About 0.3 s of sparks alive at once, four a frame: some 80 copies.
    for (int f = 0; f < 60; ++f) allocating += frame(f) > 0 ? 1 : 0;
    const size_t copies = fx.PooledCopies(*tmpl);
    EXPECT_GT(copies, 60u);
    // Made one at a time, every frame of the first 20 would allocate.
    EXPECT_LE(allocating, 12);
    for (int f = 60; f < 660; ++f) ASSERT_EQ(frame(f), 0) << "frame " << f;
    EXPECT_EQ(fx.PooledCopies(*tmpl), copies);
}

TEST(FxPoolAllocation, CopiesMadeAheadAreTracedOnlyWhenPlayed) {
    TracedLines traced;
    std::vector<std::string>& lines = traced.lines;
    {
        Harness h(1.0f / 60);
        FxSystem& fx = Engine::Get().System<FxSystem>();
        GameObject* tmpl = Templates::Load("projectiles/Sparks");
        ASSERT_NE(tmpl, nullptr);
        const size_t before = h.scene().objectCount();
        // A pool that has grown to 16 copies makes more ahead.
        constexpr int kSpawns = 20;
        for (int i = 0; i < kSpawns; ++i) fx.SpawnPooled(*tmpl, Vec3(0, 1, 0), QuatIdentity());
        // As new copies: a spawn line each and no more, though more copies
        // are made.
        EXPECT_EQ(lines, std::vector<std::string>(kSpawns, "spawn Sparks(Clone)"));
        EXPECT_GT(h.scene().objectCount(), before + kSpawns * 2);
        h.Step(30);  // played out and turned off: no line
        EXPECT_EQ(lines.size(), size_t(kSpawns));
        // The template goes: the copies made ahead go with it, unseen.
        lines.clear();
        h.scene().DestroyImmediate(*tmpl);
        lines.clear();
        GameObject& other = h.scene().CreateDetached("Other");
        other.AddComponent<ParticleSystem>();
        const size_t left = h.scene().objectCount();
        fx.SpawnPooled(other, Vec3(0, 0, 0), QuatIdentity());
        EXPECT_EQ(lines, std::vector<std::string>({"spawn Other(Clone)"}));
        EXPECT_LT(h.scene().objectCount(), left + 1);
    }
}

TEST(FxPoolAllocation, CopiesReservedWithTheLevelAreTakenByTheFirstPlays) {
    TracedLines traced;
    std::vector<std::string>& lines = traced.lines;
    {
        Harness h(1.0f / 60);
        FxSystem& fx = Engine::Get().System<FxSystem>();
        GameObject* tmpl = Templates::Load("projectiles/Sparks");
        ASSERT_NE(tmpl, nullptr);
        const size_t empty = h.scene().objectCount();
        fx.Reserve(*tmpl, 3);
        const size_t reserved = h.scene().objectCount();
        EXPECT_GT(reserved, empty);
        EXPECT_TRUE(lines.empty()) << "nothing traced until played";
        fx.Reserve(*tmpl, 2);
        EXPECT_EQ(h.scene().objectCount(), reserved) << "the pool already holds as many";

        // The three plays take the copies made ahead, each traced as a new
        // copy; the fourth makes one.
        for (int i = 0; i < 3; ++i) fx.SpawnPooled(*tmpl, Vec3(float(i), 1, 0), QuatIdentity());
        EXPECT_EQ(h.scene().objectCount(), reserved);
        EXPECT_EQ(lines, std::vector<std::string>(3, "spawn Sparks(Clone)"));
        EXPECT_EQ(fx.PooledCopies(*tmpl), 3u);
        fx.SpawnPooled(*tmpl, Vec3(0, 1, 0), QuatIdentity());
        EXPECT_GT(h.scene().objectCount(), reserved);
        EXPECT_EQ(fx.PooledCopies(*tmpl), 4u);

        // A scene object is not copied ahead.
        GameObject& inScene = h.scene().CreateObject("InScene");
        inScene.AddComponent<ParticleSystem>();
        const size_t before = h.scene().objectCount();
        fx.Reserve(inScene, 4);
        EXPECT_EQ(h.scene().objectCount(), before);
    }
}
