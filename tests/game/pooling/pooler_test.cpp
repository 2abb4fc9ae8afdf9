// tests/game/pooling/pooler_test.cpp
// The object pooler: copies under the "<tag>Pool" container, reuse in
// return order, returns queued once, delayed and automatic returns in game
// time, tags from template names, uniform and weighted draws and their
// error lines, destroyed objects in a queue, and the demonstration spawner.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"
#include "game/pooling/object_pooler.h"
#include "game/pooling/spawner.h"

using namespace rs;

namespace {

// Builds pools, groups and a pooler from plain data, so a test states only the tags, weights and
// members it is about. Tests keep their own shared_ptr to each pool after handing it over and read
// poolQueue, poolTag and parent from it to see what the pooler did.
class PoolerTest : public ::testing::Test {
protected:
    // A pool handing out copies of a detached template named `name`.
    std::shared_ptr<Pool> MakePool(const std::string& name, const std::string& tag = "", bool nameAsTag = false) {
        auto pool = std::make_shared<Pool>();
        // The template lives in the scene of h, so the tests that run a Harness of their own build
        // their pools by hand instead of calling this.
        pool->template_ = Ref<GameObject>(&h.scene().CreateDetached(name));
        pool->poolTag = tag;
        pool->nameAsTag = nameAsTag;
        return pool;
    }

    // A member pairs a weight with a shared pool, so one Pool object can stand both in a group and
    // in the pooler's own list, or in the group alone.
    std::shared_ptr<PoolGroup> MakeGroup(const std::string& tag, std::vector<WeightedPool> members) {
        auto group = std::make_shared<PoolGroup>();
        group->groupTag = tag;
        group->poolsInGroup = std::move(members);
        return group;
    }

    // The pooler is made inactive so its lists are in place before it wakes.
    ObjectPooler& MakePooler(std::vector<std::shared_ptr<Pool>> pools,
                             std::vector<std::shared_ptr<PoolGroup>> groups = {}) {
        GameObject& go = h.Create("Pooler");
        go.SetActive(false);
        ObjectPooler& pooler = go.AddComponent<ObjectPooler>();
        pooler.pools = std::move(pools);
        pooler.poolGroups = std::move(groups);
        // The pooler initialises inside this call, not at the next step: tests read
        // poolsDictionary, totalWeight and the rewritten poolTag straight after MakePooler
        // returns.
        go.SetActive(true);
        return pooler;
    }

    Harness h;
};

TEST_F(PoolerTest, CopiesGoUnderOneContainerAndComeBackInReturnOrder) {
    auto pool = MakePool("Cube", "1");
    ObjectPooler& pooler = MakePooler({pool});
    Ref<GameObject> a = pooler.SpawnObject("1");
    Ref<GameObject> b = pooler.SpawnObject("1", Vec3(1, 2, 3));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->name(), "Cube");  // no "(Clone)"
    Transform* container = pooler.transform().Find("1Pool");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->childCount(), 2);
    EXPECT_EQ(a->transform().parent(), container);
    EXPECT_EQ(b->transform().position(), Vec3(1, 2, 3));
    EXPECT_TRUE(pool->poolQueue.empty());  // new copies are not queued

    // Returned in the opposite order to the spawns, so getting b before a further down can only
    // come from first in, first out. Creation order or a stack would both give a first.
    pooler.ReturnObject(*b, "1");
    pooler.ReturnObject(*a, "1");
    pooler.ReturnObject(*b, "1");  // already queued: nothing
    EXPECT_EQ(pool->poolQueue.size(), 2u);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(pooler.SpawnObject("1").get(), b.get());
    EXPECT_EQ(pooler.SpawnObject("1").get(), a.get());
    EXPECT_TRUE(a->activeSelf() && b->activeSelf());
    EXPECT_EQ(b->transform().position(), Vec3(1, 2, 3));  // kept from its return
    // Still two children: both later spawns took a queued copy and built none.
    EXPECT_EQ(container->childCount(), 2);
}

TEST_F(PoolerTest, NameAsTagKeysThePoolByTheTemplateName) {
    // A typed tag is given as well, to show that nameAsTag replaces it instead of adding a second
    // key: "Barrel" spawns, while "typed" gives an empty Ref and an error line.
    auto pool = MakePool("Barrel", "typed", true);
    ObjectPooler& pooler = MakePooler({pool});
    EXPECT_EQ(pool->poolTag, "Barrel");
    EXPECT_TRUE(pooler.SpawnObject("Barrel"));
    h.log().Clear();
    EXPECT_FALSE(pooler.SpawnObject("typed"));
    EXPECT_EQ(h.log().Lines(LogLevel::Error),
              (std::vector<std::string>{"Threse is no pool with pooltag == typed"}));
    GameObject& stray = h.Create("Stray");
    pooler.ReturnObject(stray, "nothing");
    EXPECT_TRUE(h.log().Contains("Threse is no pool with pooltag == nothing"));
    // The failed lookup leaves the object as it was, so a return under a wrong tag shows up as an
    // object that stays active in the scene.
    EXPECT_TRUE(stray.activeSelf());
}

// A pooler with one pool of "Shell" copies that return by themselves,
// awake and one frame on.
std::pair<std::shared_ptr<Pool>, ObjectPooler&> AutoReturningShells(Harness& local) {
    auto pool = std::make_shared<Pool>();
    pool->template_ = Ref<GameObject>(&local.scene().CreateDetached("Shell"));
    pool->nameAsTag = true;
    pool->autoReturn = true;
    GameObject& go = local.Create("Pooler");
    go.SetActive(false);
    ObjectPooler& pooler = go.AddComponent<ObjectPooler>();
    pooler.pools = {pool};
    go.SetActive(true);
    local.Step();
    return {pool, pooler};
}

TEST_F(PoolerTest, AutoReturnAfterOneSecondOfGameTime) {
    for (float scale : {1.0f, 0.5f}) {
        Harness local;
        Time::SetTimeScale(scale);
        auto [pool, pooler] = AutoReturningShells(local);
        Ref<GameObject> shell = pooler.SpawnObject("Shell");
        const float real = 1.0f / scale;  // 1 s of game time
        local.StepSeconds(real - 0.05f);
        EXPECT_TRUE(shell->activeSelf()) << "scale " << scale;
        local.StepSeconds(0.1f);
        EXPECT_FALSE(shell->activeSelf()) << "scale " << scale;
        EXPECT_EQ(pool->poolQueue.size(), 1u);
        Time::SetTimeScale(1);
    }
}

TEST_F(PoolerTest, AutoReturnAcrossFramesLongerThanTheCap) {
    // Frames of 1 s with the cap at 0.25 s: the second of game time takes
    // 4 frames, at half speed 8.
    for (auto [scale, frames] : {std::pair{1.0f, 4}, std::pair{0.5f, 8}}) {
        SCOPED_TRACE(scale);
        Harness local(1.0f);
        local.engine().time().maximumDeltaTime = 0.25f;
        Time::SetTimeScale(scale);
        auto [pool, pooler] = AutoReturningShells(local);
        Ref<GameObject> shell = pooler.SpawnObject("Shell");
        local.Step(frames - 1);
        EXPECT_TRUE(shell->activeSelf());
        local.Step();
        EXPECT_FALSE(shell->activeSelf());
        Time::SetTimeScale(1);
    }
}

TEST_F(PoolerTest, DelayedReturnOfAnObjectAlreadyQueuedDoesNothing) {
    auto pool = MakePool("Cube", "1");
    ObjectPooler& pooler = MakePooler({pool});
    Ref<GameObject> a = pooler.SpawnObject("1");
    // Due at 0.5 s, but the direct return on the next line queues the object first. The late
    // return must then find it queued and do nothing: a second entry would let two spawns hand out
    // the same object.
    pooler.DelayedReturnObject(*a, "1", 0.5f);
    pooler.ReturnObject(*a, "1");
    h.StepSeconds(0.6f);
    EXPECT_EQ(pool->poolQueue.size(), 1u);
    h.log().Clear();
    // An unknown tag does not cancel the delayed return; the lookup is simply made again when the
    // time is up.
    pooler.DelayedReturnObject(*a, "missing", 0.1f);
    EXPECT_EQ(h.log().Count("Threse is no pool with pooltag == missing"), 1);  // at once
    h.StepSeconds(0.2f);
    EXPECT_EQ(h.log().Count("Threse is no pool with pooltag == missing"), 2);  // and when due
}

TEST_F(PoolerTest, DestroyedObjectsInTheQueueAreSkipped) {
    auto pool = MakePool("Cube", "1");
    ObjectPooler& pooler = MakePooler({pool});
    Ref<GameObject> a = pooler.SpawnObject("1");
    Ref<GameObject> b = pooler.SpawnObject("1");
    pooler.ReturnObject(*a, "1");
    pooler.ReturnObject(*b, "1");
    // This copy was returned first and so stands at the front of the queue; the next spawn has to
    // pass over it to reach b.
    h.scene().Destroy(*a);
    h.Step();
    EXPECT_EQ(pooler.SpawnObject("1").get(), b.get());
    h.scene().Destroy(*b);
    h.Step();
    h.log().Clear();
    Ref<GameObject> fresh = pooler.SpawnObject("1");  // the queue held only the dead: a new copy
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->activeInHierarchy());
    EXPECT_TRUE(h.log().Lines(LogLevel::Error).empty());
}

TEST(PoolerQueue, TwoDestroyedObjectsAtTheFrontAreBothSkipped) {
    // Queued a, b, c with a and b destroyed: c comes out; queued a, b with
    // both destroyed: a new copy.
    for (bool third : {true, false}) {
        SCOPED_TRACE(third ? "a live object behind them" : "nothing behind them");
        Harness local;
        auto pool = std::make_shared<Pool>();
        pool->template_ = Ref<GameObject>(&local.scene().CreateDetached("Cube"));
        pool->poolTag = "1";
        pool->nameAsTag = false;
        GameObject& go = local.Create("Pooler");
        go.SetActive(false);
        ObjectPooler& pooler = go.AddComponent<ObjectPooler>();
        pooler.pools = {pool};
        go.SetActive(true);
        Ref<GameObject> a = pooler.SpawnObject("1");
        Ref<GameObject> b = pooler.SpawnObject("1");
        Ref<GameObject> c = pooler.SpawnObject("1");
        pooler.ReturnObject(*a, "1");
        pooler.ReturnObject(*b, "1");
        if (third) pooler.ReturnObject(*c, "1");
        local.scene().Destroy(*a);
        local.scene().Destroy(*b);
        local.Step();
        Ref<GameObject> got = pooler.SpawnObject("1");
        ASSERT_TRUE(got);
        if (third)
            EXPECT_EQ(got.get(), c.get());
        else
            EXPECT_NE(got.get(), c.get());
        EXPECT_TRUE(got->activeInHierarchy());
        EXPECT_TRUE(pool->poolQueue.empty());
        EXPECT_TRUE(local.log().Lines(LogLevel::Error).empty());
    }
}

TEST_F(PoolerTest, ANewPoolerForgetsWhatTheOldOneQueued) {
    // The pool is an asset shared by the poolers of successive scenes.
    auto pool = MakePool("Cube", "1");
    ObjectPooler& first = MakePooler({pool});
    Ref<GameObject> a = first.SpawnObject("1");
    first.ReturnObject(*a, "1");
    ASSERT_EQ(pool->poolQueue.size(), 1u);
    h.scene().Destroy(first.gameObject());
    h.Step();
    ObjectPooler& second = MakePooler({pool});
    EXPECT_TRUE(pool->poolQueue.empty());
    Ref<GameObject> b = second.SpawnObject("1");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->activeInHierarchy());
}

TEST_F(PoolerTest, ContainerIsMadeAgainWhenItWasDestroyed) {
    auto pool = MakePool("Cube", "1");
    ObjectPooler& pooler = MakePooler({pool});
    pooler.SpawnObject("1");
    h.scene().Destroy(pool->parent->gameObject());
    h.Step();
    // The parent reads as false once its container is destroyed, and the next spawn sets it to a
    // new container and puts the copy there.
    EXPECT_FALSE(pool->parent);
    Ref<GameObject> again = pooler.SpawnObject("1");
    ASSERT_TRUE(pool->parent);
    EXPECT_EQ(again->transform().parent(), pool->parent.get());
}

TEST_F(PoolerTest, WeightedDrawsFollowWeightOverTotal) {
    struct Case {
        std::vector<int> weights;
        std::vector<double> shares;
    };
    // With all weights zero the first member takes every draw. Otherwise the share is weight /
    // total: {2, 0, 6} adds up to 8, which gives 2/8 = 0.25, 0 and 6/8 = 0.75.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {1, 0, 0}},
        {{1, 1}, {0.5, 0.5}},
        {{0, 5}, {0, 1}},
        {{1, 3}, {0.25, 0.75}},
        {{2, 0, 6}, {0.25, 0, 0.75}},
    };
    for (const Case& c : cases) {
        Harness local;
        // A fixed seed for each case, so the counts do not depend on the cases before it.
        Random::InitState(1234);
        std::vector<std::shared_ptr<Pool>> pools;
        std::vector<WeightedPool> members;
        for (size_t i = 0; i < c.weights.size(); ++i) {
            auto pool = std::make_shared<Pool>();
            pool->template_ = Ref<GameObject>(&local.scene().CreateDetached("P" + std::to_string(i)));
            pools.push_back(pool);
            members.push_back({c.weights[i], pool});
        }
        auto group = MakeGroup("g", members);
        GameObject& go = local.Create("Pooler");
        go.SetActive(false);
        ObjectPooler& pooler = go.AddComponent<ObjectPooler>();
        pooler.pools = pools;
        pooler.poolGroups = {group};
        go.SetActive(true);

        const int draws = 6000;
        std::map<std::string, int> counts;
        for (int i = 0; i < draws; ++i) {
            Ref<GameObject> obj = pooler.SpawnWeightedRandomObject("g");
            ASSERT_TRUE(obj);
            ++counts[obj->name()];
            // These pools set neither poolTag nor nameAsTag, yet they are found by template name;
            // an unknown tag here would log an error and fail the check after the loop. Returning
            // the copy also lets later draws reuse it, so 6000 draws do not pile up 6000 objects.
            pooler.ReturnObject(*obj, obj->name());
        }
        for (size_t i = 0; i < c.shares.size(); ++i) {
            // Indexing the map gives 0 for a member that was not drawn, so zero weights need no
            // special case.
            const double share = counts["P" + std::to_string(i)] / double(draws);
            // For a share of 0.5 over 6000 draws the standard deviation is about 0.0065, so the
            // tolerance is nearly four of them wide.
            EXPECT_NEAR(share, c.shares[i], 0.025) << "member " << i << " of case with " << c.weights.size();
        }
        EXPECT_TRUE(local.log().Lines(LogLevel::Error).empty());
    }
}

TEST_F(PoolerTest, GroupErrors) {
    auto pool = MakePool("Cube", "1");
    ObjectPooler& pooler = MakePooler({pool}, {MakeGroup("empty", {})});
    h.log().Clear();
    // Having no members differs from having only zero weights: there is no first member to fall
    // back on, so the draw logs an error and gives an empty Ref.
    EXPECT_FALSE(pooler.SpawnWeightedRandomObject("empty"));
    EXPECT_FALSE(pooler.SpawnWeightedRandomObject("nope"));
    EXPECT_FALSE(pooler.SpawnRandomObject("nope"));
    EXPECT_EQ(h.log().Lines(LogLevel::Error),
              (std::vector<std::string>{"Return null with 0 weight. Maybe weight are not assigned.",
                                        "Threse is no poolgroup with grouptag == nope",
                                        "Threse is no poolgroup with grouptag == nope"}));
    h.log().Clear();
    EXPECT_FALSE(pooler.SpawnRandomObject("empty"));  // no member to draw: an error, not a crash
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 1u);
}

TEST_F(PoolerTest, UniformDrawIgnoresWeightsAndMembersMissingFromPoolsAreAddedOnRequest) {
    auto one = MakePool("One", "1");
    auto two = MakePool("Two", "2");
    // The weights are as lopsided as they can be, so a weighted draw would pick "1" all 400 times.
    // The second pool is in the group but not in the pooler's list.
    auto group = MakeGroup("cubes", {{100, one}, {0, two}});
    ObjectPooler& pooler = MakePooler({one}, {group});
    EXPECT_EQ(group->totalWeight, 100);
    // The group lists the tag of the unregistered pool too, so a uniform draw can pick "2" and
    // then fail in the pool lookup.
    EXPECT_EQ(pooler.groupTagToHisPoolTagsDictionary["cubes"], (std::vector<std::string>{"1", "2"}));
    Random::InitState(5);
    int ones = 0, missing = 0;
    for (int i = 0; i < 400; ++i) {
        // Cleared on each pass so that Contains sees this draw's lines only. The sum of 400 below
        // then shows that every empty result came from the missing pool.
        h.log().Clear();
        Ref<GameObject> obj = pooler.SpawnRandomObject("cubes");
        if (obj) ++ones;
        else if (h.log().Contains("Threse is no pool with pooltag == 2")) ++missing;
    }
    EXPECT_EQ(ones + missing, 400);
    EXPECT_NEAR(ones / 400.0, 0.5, 0.08);

    h.log().Clear();
    pooler.TryResolveUnassignedPools();
    EXPECT_EQ(h.log().Lines(LogLevel::Warning),
              (std::vector<std::string>{"There is 2 pool in cubes pool group, but not in Pools! Added automatically."}));
    EXPECT_EQ(pooler.pools.size(), 2u);
    EXPECT_FALSE(pooler.poolsDictionary.count("2"));  // spawnable from the next initialisation only
}

TEST_F(PoolerTest, DuplicateTagsStopTheInitialisation) {
    ObjectPooler& pooler = MakePooler({MakePool("A", "x"), MakePool("B", "x"), MakePool("C", "y")});
    // Only "A" is registered. The second "x" logs the error and ends the loop, so "C" is left out
    // as well although its tag is unique.
    EXPECT_EQ(pooler.poolsDictionary.size(), 1u);
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 1u);
}

TEST_F(PoolerTest, SpawnerCyclesThePoolsAndTheGroup) {
    auto p1 = MakePool("C1", "1");
    auto p2 = MakePool("C2", "2");
    auto p3 = MakePool("C3", "3");
    // The returned reference is dropped because the spawner is not handed a pooler; it has to find
    // the one in the scene.
    MakePooler({p1, p2, p3}, {MakeGroup("cubes", {{1, p1}, {1, p2}, {1, p3}})});
    GameObject& spawner = h.Create("Spawner");
    spawner.transform().SetPosition({10, 0, 0});
    spawner.AddComponent<Spawner>();
    const std::vector<std::string> expected = {"Spawned concrete object 1!", "Spawned concrete object 2!",
                                               "Spawned concrete object 3!",
                                               "Spawned three random objects from group cubes!"};
    h.StepSeconds(0.45f);
    EXPECT_EQ(h.log().Lines(LogLevel::Info).size(), 0u);
    h.StepSeconds(2.52f - 0.45f);  // 0.5 + 0.5 + 0.5 + 1: the group at 2.5 s
    EXPECT_EQ(h.log().Lines(LogLevel::Info), expected);
    // Every copy sits within -3..2 m up and right of the spawner.
    int copies = 0;
    for (auto* pool : {p1.get(), p2.get(), p3.get()}) {
        ASSERT_TRUE(pool->parent);
        for (int i = 0; i < pool->parent->childCount(); ++i) {
            Vec3 p = pool->parent->GetChild(i)->position();
            // The spawner stands at x = 10 and y = 0, so offsets of -3 to 2 give 7 to 12 and -3 to
            // 2, with z unchanged.
            EXPECT_GE(p.x, 7);
            EXPECT_LE(p.x, 12);
            EXPECT_GE(p.y, -3);
            EXPECT_LE(p.y, 2);
            EXPECT_EQ(p.z, 0);
            ++copies;
        }
    }
    // Three concrete spawns and three from the group. Nothing is returned in between, so each
    // spawn had to build a new copy.
    EXPECT_EQ(copies, 6);
    // This brings the clock to 3.02 s, just past the next turn at 2.5 + 0.5 = 3 s.
    h.StepSeconds(0.5f);  // and the cycle starts again with pool "1"
    EXPECT_EQ(h.log().Lines(LogLevel::Info).back(), "Spawned concrete object 1!");
}

}  // namespace
