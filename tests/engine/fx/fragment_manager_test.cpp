// tests/engine/fx/fragment_manager_test.cpp
// The fragmentation kit's manager: found by its name with its two pools,
// debris adopted with its world placement, cleared without the pools, the
// debris cap, and parking and taking pooled objects.
#include "engine/fx/fragment_manager.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"

using namespace rs;

// Calling Ensure twice must give the same manager, so the first call creates and later ones find.
// A child count of 2 also shows that the second call added no further pools. The debris count
// stays 0 although the manager has two children, because the pools are not debris.
TEST(FragmentManager, EnsureMakesTheNamedObjectWithItsPools) {
    Harness h;
    EXPECT_EQ(FragmentManager::Find(), nullptr);
    FragmentManager& m = FragmentManager::Ensure();
    EXPECT_EQ(&FragmentManager::Ensure(), &m);
    GameObject* g = h.scene().Find("FragmentManager");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetComponent<FragmentManager>(), &m);
    EXPECT_NE(h.scene().Find("FragmentManager/FragmentPool"), nullptr);
    EXPECT_NE(h.scene().Find("FragmentManager/ParticlePool"), nullptr);
    EXPECT_EQ(g->transform().childCount(), 2);
    EXPECT_EQ(m.debrisCount(), 0);
}

TEST(FragmentManager, DebrisKeepsItsPlaceAndIsClearedWithoutThePools) {
    Harness h;
    FragmentManager& m = FragmentManager::Ensure();
    GameObject& prop = h.Create("Crate");
    prop.transform().SetPosition({10, 0, 0});
    GameObject& piece = h.Create("Piece", &prop.transform());
    piece.transform().SetLocalPosition({0, 1, 0});
    // Adoption changes the parent but not the place in the world: the prop at (10, 0, 0) plus the
    // local offset (0, 1, 0) gives (10, 1, 0), and the piece must still be there under the
    // manager.
    m.AdoptDebris(piece.transform());
    EXPECT_EQ(piece.transform().parent(), &m.transform());
    EXPECT_EQ(piece.transform().position(), Vec3(10, 1, 0));
    // The prop goes only after the adoption. Had the piece still been its child, it would have
    // been destroyed with it.
    h.scene().Destroy(prop);
    h.Step();
    EXPECT_TRUE(piece.alive());  // outlives its prop
    m.AdoptDebris(h.Create("Piece2").transform());
    EXPECT_EQ(m.debrisCount(), 2);

    // The return value is the number of pieces cleared. The step lets the destruction finish
    // before the children are counted, and the two that remain are the pools.
    EXPECT_EQ(m.ClearDebris(), 2);
    h.Step();
    EXPECT_EQ(m.transform().childCount(), 2);
    EXPECT_NE(m.transform().Find("FragmentPool"), nullptr);
    EXPECT_NE(m.transform().Find("ParticlePool"), nullptr);
}

TEST(FragmentManager, CapDestroysTheOldestDebris) {
    Harness h;
    FragmentManager& m = FragmentManager::Ensure();
    m.maxDebris = 2;
    // A Ref turns false once its object is destroyed, so it can be asked after the step, where a
    // plain reference would dangle.
    Ref<GameObject> first(&h.Create("A"));
    m.AdoptDebris(first->transform());
    m.AdoptDebris(h.Create("B").transform());
    m.AdoptDebris(h.Create("C").transform());
    // With a cap of 2 the third adoption pushes out A, the first one in. The count is already back
    // to 2 here, before a step has run.
    EXPECT_EQ(m.debrisCount(), 2);
    h.Step();
    EXPECT_FALSE(first);
    EXPECT_NE(m.transform().Find("B"), nullptr);
    EXPECT_NE(m.transform().Find("C"), nullptr);
}

TEST(FragmentManager, ParkedObjectsAreTakenBackByName) {
    Harness h;
    FragmentManager& m = FragmentManager::Ensure();
    GameObject& shard = h.Create("Shard");
    shard.transform().SetPosition({1, 2, 3});
    m.Park(shard, FragmentPool::Fragments);
    EXPECT_FALSE(shard.activeSelf());
    EXPECT_EQ(m.parkedCount(FragmentPool::Fragments), 1);
    EXPECT_EQ(m.debrisCount(), 0);  // parked objects are not debris
    // Both the pool and the name must match. A miss gives null and leaves the shard parked, which
    // the successful Take below relies on.
    EXPECT_EQ(m.Take(FragmentPool::Particles, "Shard"), nullptr);
    EXPECT_EQ(m.Take(FragmentPool::Fragments, "Other"), nullptr);

    GameObject& holder = h.Create("Holder");
    EXPECT_EQ(m.Take(FragmentPool::Fragments, "Shard", &holder.transform()), &shard);
    EXPECT_TRUE(shard.activeInHierarchy());
    EXPECT_EQ(shard.transform().parent(), &holder.transform());
    EXPECT_EQ(shard.transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(m.parkedCount(FragmentPool::Fragments), 0);
}
