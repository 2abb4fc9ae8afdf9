// tests/game/core/level_management_test.cpp
// The level catalogue: which level is spawned from the stored progress, the
// analytics reports and their numbers, random replay, editor mode, the sky,
// a missing template and the stored last index. Levels are plain objects
// built in code; analytics and stored settings are read from the trace.
#include "game/core/level_management.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/core/material.h"
#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/fx/fragment_manager.h"
#include "engine/io/player_prefs.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"

using namespace rs;

namespace {

struct Analytics {
    std::vector<std::pair<std::string, std::string>> events;  // status, name
    Analytics() {
        Trace::SetSink([this](std::string_view kind, nlohmann::json f) {
            if (kind == "analytics") events.emplace_back(f.value("status", ""), f.value("name", ""));
        });
    }
    ~Analytics() { Trace::SetSink({}); }
};

// A catalogue of n levels ("L0".."Ln-1", detached templates) woken only
// after its list is set, as a scene file would.
struct Catalogue {
    Harness h;
    std::vector<GameObject*> prefabs;
    LevelManagement* levels = nullptr;

    // completed, lastIndex: stored first when not negative; freshPrefs false
    // keeps the settings the test stored.
    explicit Catalogue(int n, int completed = -1, int lastIndex = -1, bool freshPrefs = true, float dt = 1.0f / 60)
        : h(dt) {
        if (freshPrefs) PlayerPrefs::OpenInMemory();
        if (completed >= 0) PlayerPrefs::SetInt("CurrentLevelCount", completed);
        if (lastIndex >= 0) PlayerPrefs::SetInt("LastLevelIndex", lastIndex);
        GameObject& go = h.Create("LevelManagement");
        go.SetActive(false);
        levels = &go.AddComponent<LevelManagement>();
        for (int i = 0; i < n; ++i) {
            GameObject& p = h.scene().CreateDetached("L" + std::to_string(i));
            prefabs.push_back(&p);
            Level l;
            l.LevelPrefab = &p;
            levels->Levels.push_back(l);
        }
        go.SetActive(true);
    }
    // The name of the one level that survives this frame's destruction.
    std::string Spawned() {
        h.Step();
        Transform& t = levels->transform();
        return t.childCount() == 1 ? t.GetChild(0)->gameObject().name()
                                   : "(" + std::to_string(t.childCount()) + " levels)";
    }
};

TEST(LevelManagementTest, FirstLaunchSpawnsIndexZeroAndReportsOne) {
    Analytics a;
    Catalogue c(3);
    EXPECT_EQ(c.Spawned(), "L0(Clone)");
    EXPECT_EQ(c.levels->CurrentLevelIndex, 0);
    EXPECT_EQ(c.levels->CurrentLevelCount(), 1);
    c.levels->SendStart();
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0], (std::pair<std::string, std::string>{"start", "1"}));
}

TEST(LevelManagementTest, FollowsTheStoredCountNotTheLastIndex) {
    Analytics a;
    Catalogue c(5, /*completed*/ 3, /*lastIndex*/ 1);
    EXPECT_EQ(c.Spawned(), "L3(Clone)");
    EXPECT_EQ(c.levels->CurrentLevelCount(), 4);
    c.levels->SendStart();
    c.levels->SendRestart();
    c.levels->NextLevel();  // complete "4", count 4, index 4
    std::vector<std::pair<std::string, std::string>> want = {
        {"start", "4"}, {"fail", "4"}, {"complete", "4"}};
    EXPECT_EQ(a.events, want);
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevelCount"), 4);
    EXPECT_EQ(c.Spawned(), "L4(Clone)");
    EXPECT_EQ(c.levels->CurrentLevelIndex, 4);
}

TEST(LevelManagementTest, AfterAllLevelsReplaysRandomOthers) {
    struct Case {
        int n;
        std::set<int> allowedAfter0;  // indices that may follow index 0
    };
    for (const Case& k : std::vector<Case>{{1, {0}}, {2, {1}}, {5, {1, 2, 3, 4}}}) {
        Catalogue c(k.n, /*completed*/ k.n);
        // Everything completed: the first pick is random too; start from 0.
        c.levels->CurrentLevelIndex = 0;
        int previous = 0;
        std::set<int> seen;
        for (int i = 0; i < 40; ++i) {
            c.levels->NextLevel();
            int now = c.levels->CurrentLevelIndex;
            if (k.n >= 2) {
                EXPECT_NE(now, previous) << "n=" << k.n;
            }
            if (previous == 0) {
                EXPECT_TRUE(k.allowedAfter0.count(now)) << "n=" << k.n << " got " << now;
            }
            seen.insert(now);
            previous = now;
        }
        EXPECT_EQ(static_cast<int>(seen.size()), k.n) << "n=" << k.n;
        EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevelCount"), k.n + 40);
        EXPECT_EQ(c.levels->CurrentLevelCount(), k.n + 41);  // the number keeps rising
    }
}

TEST(LevelManagementTest, RelaunchAfterAllLevelsNeverReplaysTheLastPlayed) {
    // At creation the level played last before the relaunch is the stored
    // "LastLevelIndex", not the editor value of CurrentLevelIndex.
    for (int last : {0, 1, 2}) {
        for (int trial = 0; trial < 20; ++trial) {
            Catalogue c(3, /*completed*/ 7, last);
            std::string spawned = c.Spawned();
            EXPECT_NE(spawned, "L" + std::to_string(last) + "(Clone)") << "last " << last;
            EXPECT_NE(c.levels->CurrentLevelIndex, last);
        }
    }
}

TEST(LevelManagementTest, StoredValuesOutsideTheGameAreReadSafely) {
    // A negative count is read as no progress; a count past what the level
    // numbers can show is clamped (it still means every level is done); a
    // last index that is no level is ignored. Each with one warning.
    struct Case {
        int completed;
        int lastIndex;
        int count;          // CurrentLevelCount() seen
        std::string level;  // spawned, "" when random
        std::string warning;
    };
    const int kMax = 2147483647;
    for (const Case& k :
         std::vector<Case>{{-1, 0, 1, "L0(Clone)", "stored \"CurrentLevelCount\" -1 is negative; read as 0"},
                           {kMax, 0, kMax - 1, "",
                            "stored \"CurrentLevelCount\" 2147483647 is too large; read as 2147483645"},
                           {1, -1, 2, "L1(Clone)", "stored \"LastLevelIndex\" -1 is not a level; ignored"},
                           {1, 99, 2, "L1(Clone)", "stored \"LastLevelIndex\" 99 is not a level; ignored"}}) {
        SCOPED_TRACE(std::to_string(k.completed) + " " + std::to_string(k.lastIndex));
        Analytics a;
        LogCapture log;
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt("CurrentLevelCount", k.completed);
        PlayerPrefs::SetInt("LastLevelIndex", k.lastIndex);
        Catalogue c(3, -1, -1, /*freshPrefs*/ false);
        std::string spawned = c.Spawned();
        if (!k.level.empty()) {
            EXPECT_EQ(spawned, k.level);
        }
        EXPECT_NE(spawned.find("(Clone)"), std::string::npos) << spawned;
        EXPECT_EQ(c.levels->CurrentLevelCount(), k.count);
        c.levels->SendStart();
        EXPECT_EQ(a.events.back(), (std::pair<std::string, std::string>{"start", std::to_string(k.count)}));
        EXPECT_EQ(log.Count(k.warning), 1) << k.warning;
        // Progress past the top stays at the top; a valid count is kept as stored.
        c.levels->NextLevel();
        int stored = k.completed < 0 ? 1 : k.completed >= kMax - 2 ? kMax - 2 : k.completed + 1;
        EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevelCount"), stored);
    }
}

TEST(LevelManagementTest, TheLargestCountKeptIsReadAsStored) {
    // At the top kept and just below it the count is read as stored; just
    // above it, it is clamped with a warning.
    const int kTop = 2147483647 - 2;
    struct Case {
        int completed, count;
        int warnings;
    };
    for (const Case& k : {Case{kTop - 1, kTop, 0}, Case{kTop, kTop + 1, 0}, Case{kTop + 1, kTop + 1, 1}}) {
        SCOPED_TRACE(k.completed);
        LogCapture log;
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt("CurrentLevelCount", k.completed);
        Catalogue c(3, -1, -1, /*freshPrefs*/ false);
        EXPECT_EQ(c.levels->CurrentLevelCount(), k.count);
        EXPECT_EQ(static_cast<int>(log.Lines(LogLevel::Warning).size()), k.warnings);
    }
}

TEST(LevelManagementTest, EditorModeClampsAndReportsNothing) {
    Analytics a;
    Catalogue c(3);
    c.levels->editorMode = true;
    c.levels->SelectLevel(2, true);
    EXPECT_EQ(c.levels->CurrentLevelIndex, 2);
    c.levels->NextLevel();  // past the last: wraps to 0
    EXPECT_EQ(c.levels->CurrentLevelIndex, 0);
    c.levels->PrevLevel();  // at the first: stays at 0
    EXPECT_EQ(c.levels->CurrentLevelIndex, 0);
    c.levels->SelectLevel(2, true);
    c.levels->PrevLevel();
    EXPECT_EQ(c.levels->CurrentLevelIndex, 1);
    c.levels->SendStart();
    c.levels->SendRestart();
    EXPECT_TRUE(a.events.empty());
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLevelCount"));
    EXPECT_EQ(c.Spawned(), "L1(Clone)");
}

TEST(LevelManagementTest, LevelWithoutSkyKeepsThePreviousSky) {
    Catalogue c(3);
    auto sky = std::make_shared<Material>();
    c.levels->Levels[1].SkyboxMaterial = sky;
    RenderSettings::SetSkybox(nullptr);
    c.levels->SelectLevel(1, false);
    EXPECT_EQ(RenderSettings::skybox(), sky);
    c.levels->SelectLevel(2, false);
    EXPECT_EQ(RenderSettings::skybox(), sky);
    RenderSettings::SetSkybox(nullptr);
}

TEST(LevelManagementTest, EntryWithoutTemplateChangesNothing) {
    Catalogue c(3);
    c.levels->clearListAtIndex(1);
    c.h.log().Clear();
    c.levels->SelectLevel(1, false);
    EXPECT_TRUE(c.h.log().Contains("<color=red>There is no prefab attached!</color>"));
    EXPECT_EQ(c.levels->CurrentLevelIndex, 0);
    EXPECT_EQ(c.Spawned(), "L0(Clone)");
}

TEST(LevelManagementTest, StoresLastIndexAtQuitAndDestruction) {
    Catalogue c(3);
    c.levels->SelectLevel(2, false);
    EXPECT_FALSE(PlayerPrefs::HasKey("LastLevelIndex"));
    c.h.engine().Quit();
    EXPECT_EQ(PlayerPrefs::GetInt("LastLevelIndex", -1), 2);
    c.levels->SelectLevel(1, false);
    c.h.scene().Destroy(c.levels->gameObject());
    c.h.Step();
    EXPECT_EQ(PlayerPrefs::GetInt("LastLevelIndex", -1), 1);
}

TEST(LevelManagementTest, ClearsDebrisButKeepsTheFragmentPools) {
    Catalogue c(2);
    // The fragmentation kit's own manager, with its two pools, a parked
    // fragment and two pieces of debris left by the previous level.
    FragmentManager& kit = FragmentManager::Ensure();
    kit.Park(c.h.Create("Parked"), FragmentPool::Fragments);
    for (const char* n : {"Debris1", "Debris2"}) kit.AdoptDebris(c.h.Create(n).transform());
    ASSERT_EQ(kit.debrisCount(), 2);
    c.levels->SelectLevel(1, false);
    c.h.Step();
    std::vector<std::string> left;
    for (Transform* t : kit.transform().children()) left.push_back(t->gameObject().name());
    EXPECT_EQ(left, (std::vector<std::string>{FragmentManager::kFragmentPoolName,
                                              FragmentManager::kParticlePoolName}));
    EXPECT_EQ(kit.parkedCount(FragmentPool::Fragments), 1);
    EXPECT_EQ(c.Spawned(), "L1(Clone)");
}

TEST(LevelManagementTest, WhatTheLastLevelLeftPushesNothingInTheNext) {
    // Frames of 0.05 s: two physics steps in the frame of the change. The
    // next level's barrel stands (gravity off, so only a contact moves it)
    // where the last level had scenery, a loose piece of its own, and a
    // piece of debris it left under the fragmentation kit; all three are
    // destroyed at that frame's end and must touch nothing before.
    Catalogue c(2, -1, -1, true, 0.05f);
    c.h.Step();
    ASSERT_EQ(c.levels->transform().childCount(), 1);
    Transform& last = *c.levels->transform().GetChild(0);
    c.h.Create("Wall", &last).AddComponent<BoxCollider>().SetSize({4, 4, 4});
    GameObject& piece = c.h.Create("Piece", &last);
    piece.AddComponent<Rigidbody>().SetUseGravity(false);
    piece.AddComponent<BoxCollider>();
    piece.transform().SetPosition({0.3f, 0, 0});
    GameObject& debris = c.h.Create("Debris");
    debris.AddComponent<Rigidbody>().SetUseGravity(false);
    debris.AddComponent<BoxCollider>();
    debris.transform().SetPosition({-0.3f, 0, 0});
    FragmentManager::Ensure().AdoptDebris(debris.transform());

    GameObject& barrel = c.h.scene().CreateObject("Barrel", &c.prefabs[1]->transform());
    barrel.AddComponent<Rigidbody>().SetUseGravity(false);
    barrel.AddComponent<BoxCollider>();
    c.levels->SelectLevel(1, false);
    for (int frame = 1; frame <= 3; ++frame) {
        c.h.Step();
        SCOPED_TRACE(frame);
        ASSERT_EQ(c.levels->transform().childCount(), 1);
        GameObject& now = c.levels->transform().GetChild(0)->gameObject();
        ASSERT_EQ(now.name(), "L1(Clone)");
        Transform* standing = now.transform().Find("Barrel");
        ASSERT_NE(standing, nullptr);
        EXPECT_EQ(standing->position(), Vec3(0, 0, 0));
        EXPECT_EQ(standing->gameObject().GetComponent<Rigidbody>()->velocity(), Vec3(0, 0, 0));
    }
}

}  // namespace
