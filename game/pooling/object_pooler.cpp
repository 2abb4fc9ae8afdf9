// game/pooling/object_pooler.cpp
#include "game/pooling/object_pooler.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/text_format.h"

// Builds maps from tags to pool and group assets, then serves spawns and returns through them.
// Pools are set up before groups because a group copies its members' tags, which pool setup may
// just have rewritten from the template's name. Positioned and random spawns end in the
// one-argument SpawnObject, which reuses the front of the pool's queue or copies the template, and
// may start the timer that leads back to ReturnObject. Spawning and returning share that queue,
// which sits on the pool asset and not in the pooler.
void ObjectPooler::Awake() {
    InitializeSingleObjectPools();
    InitializeObjectPoolGroups();
}

void ObjectPooler::InitializePooler() {
    InitializeSingleObjectPools();
    InitializeObjectPoolGroups();
}

void ObjectPooler::InitializeSingleObjectPools() {
    poolsDictionary.clear();
    for (const rs::AssetRef<Pool>& pool : pools) {
        if (!pool) continue;
        // The asset can outlive a scene, so references queued by an earlier run are dropped before
        // the pool is used again.
        pool->poolQueue.clear();
        // The tag must be settled before the emplace below, because it becomes the map key and is
        // later copied into the group lists.
        if (pool->nameAsTag) pool->poolTag = pool->template_.checked()->name();
        // Two pools under one key: the initialisation stops at the second.
        if (!poolsDictionary.emplace(pool->poolTag, pool).second) {
            rs::Log::Error("ObjectPooler: two pools have the tag \"" + pool->poolTag + "\"; pools after the first of them are not initialised.");
            return;
        }
    }
}

void ObjectPooler::InitializeObjectPoolGroups() {
    poolGroupsDictionary.clear();
    groupTagToHisPoolTagsDictionary.clear();
    for (const rs::AssetRef<PoolGroup>& group : poolGroups) {
        if (!group) continue;
        // The weighted draw trusts this total, so weights changed later need another call before
        // they are drawn correctly.
        group->CalculateTotalWeight();
        if (!poolGroupsDictionary.emplace(group->groupTag, group).second) {
            rs::Log::Error("ObjectPooler: two pool groups have the tag \"" + group->groupTag + "\"; groups after the first of them are not initialised.");
            return;
        }
        std::vector<std::string> tags;
        tags.reserve(group->poolsInGroup.size());
        // A member without a pool still takes a slot, with an empty tag, so the list keeps the
        // length and order of poolsInGroup.
        for (const WeightedPool& member : group->poolsInGroup) tags.push_back(member.pool ? member.pool->poolTag : std::string());
        groupTagToHisPoolTagsDictionary.emplace(group->groupTag, std::move(tags));
    }
}

bool ObjectPooler::TryFindPoolTag(const std::string& poolTag) {
    if (poolsDictionary.count(poolTag)) return true;
    rs::Log::Error("Threse is no pool with pooltag == " + poolTag);
    return false;
}

// Tests only the tag-list map, yet SpawnWeightedRandomObject then dereferences the entry in
// poolGroupsDictionary. The two maps must therefore hold the same keys, as the initialisation
// leaves them.
bool ObjectPooler::TryFindGroupTag(const std::string& groupTag) {
    if (groupTagToHisPoolTagsDictionary.count(groupTag)) return true;
    rs::Log::Error("Threse is no poolgroup with grouptag == " + groupTag);
    return false;
}

rs::Ref<rs::GameObject> ObjectPooler::SpawnObject(const std::string& poolTag) {
    if (!TryFindPoolTag(poolTag)) return {};
    // operator[] would insert a null entry for an unknown tag, so the check above has to come
    // first.
    Pool& pool = *poolsDictionary[poolTag];
    rs::Scene& scene = rs::Engine::Get().scene();

    // Someone else may have destroyed a queued object: skip it rather than
    // hand out nothing.
    while (!pool.poolQueue.empty() && !pool.poolQueue.front()) pool.poolQueue.pop_front();

    rs::Ref<rs::GameObject> object;
    if (pool.poolQueue.empty()) {
        // The container is made once per pool, under the pooler, and made again if the reference
        // has become empty.
        if (!pool.parent) pool.parent = rs::Ref<rs::Transform>(&scene.CreateObject(poolTag + "Pool", &transform()).transform());
        rs::GameObject& original = *pool.template_.checked();
        rs::GameObject& copy = scene.Instantiate(original, pool.parent.get());
        copy.SetName(original.name());
        object = rs::Ref<rs::GameObject>(&copy);
    } else {
        object = pool.poolQueue.front();
        pool.poolQueue.pop_front();
        // Undoes the deactivation done by ReturnObject; a fresh copy does not pass through here.
        object->SetActive(true);
    }
    // Fresh and reused objects both get a timer at each spawn: with autoReturnDelay 1.0 the return
    // comes after one second of game time.
    if (pool.autoReturn) DelayedReturnObject(*object, poolTag, pool.autoReturnDelay);
    return object;
}

// The object is activated, and its return timer started, before the position is set. An empty
// result is passed on untouched.
rs::Ref<rs::GameObject> ObjectPooler::SpawnObject(const std::string& poolTag, rs::Vec3 position) {
    rs::Ref<rs::GameObject> object = SpawnObject(poolTag);
    if (object) object->transform().SetPosition(position);
    return object;
}

rs::Ref<rs::GameObject> ObjectPooler::SpawnObject(const std::string& poolTag, rs::Vec3 position, rs::Quat rotation) {
    rs::Ref<rs::GameObject> object = SpawnObject(poolTag);
    if (object) {
        object->transform().SetPosition(position);
        object->transform().SetRotation(rotation);
    }
    return object;
}

rs::Ref<rs::GameObject> ObjectPooler::SpawnRandomObject(const std::string& groupTag) {
    if (!TryFindGroupTag(groupTag)) return {};
    const std::vector<std::string>& tags = groupTagToHisPoolTagsDictionary[groupTag];
    if (tags.empty()) {
        rs::Log::Error("Pool group " + groupTag + " has no members to draw from.");
        return {};
    }
    // The upper bound is exclusive, so three tags give index 0, 1 or 2. Weights play no part, but
    // a pool listed twice is drawn twice as often.
    return SpawnObject(tags[static_cast<size_t>(rs::Random::Range(0, static_cast<int>(tags.size())))]);
}

rs::Ref<rs::GameObject> ObjectPooler::SpawnRandomObject(const std::string& groupTag, rs::Vec3 position) {
    rs::Ref<rs::GameObject> object = SpawnRandomObject(groupTag);
    if (object) object->transform().SetPosition(position);
    return object;
}

rs::Ref<rs::GameObject> ObjectPooler::SpawnRandomObject(const std::string& groupTag, rs::Vec3 position,
                                                        rs::Quat rotation) {
    rs::Ref<rs::GameObject> object = SpawnRandomObject(groupTag);
    if (object) {
        object->transform().SetPosition(position);
        object->transform().SetRotation(rotation);
    }
    return object;
}

rs::Ref<rs::GameObject> ObjectPooler::SpawnWeightedRandomObject(const std::string& groupTag) {
    if (!TryFindGroupTag(groupTag)) return {};
    const PoolGroup& group = *poolGroupsDictionary[groupTag];
    // r falls in one of totalWeight equal slots; member i owns weight_i of
    // them in list order, so it is chosen with probability weight / total.
    int r = 0;
    if (group.totalWeight > 0) {
        r = rs::Random::Range(0, group.totalWeight);
        // With weights 1, 3 and 2 the total is 6. A draw of 4 becomes 3, then 0, which is not yet
        // below 0, then -2, so the third member is chosen; it owns slots 4 and 5.
        for (const WeightedPool& member : group.poolsInGroup) {
            r -= member.weight;
            if (r < 0) return SpawnObject(member.pool.get() ? member.pool->poolTag : std::string());
        }
    } else if (!group.poolsInGroup.empty()) {
        // All weights 0: the first member, as ever.
        const WeightedPool& first = group.poolsInGroup.front();
        return SpawnObject(first.pool ? first.pool->poolTag : std::string());
    }
    // A group without members gets here with r still 0. While a positive total matches the
    // weights, the loop above has already returned, since r is at most total - 1.
    rs::Log::Error(rs::Format("Return null with {0} weight. Maybe weight are not assigned.", r));
    return {};
}

void ObjectPooler::ReturnObject(rs::GameObject& toReturn, const std::string& poolTag) {
    if (!TryFindPoolTag(poolTag)) return;
    Pool& pool = *poolsDictionary[poolTag];
    // An object still waiting in the queue is left alone, so returning it by hand and again by
    // timer queues it once. Queued twice, it could be handed to two callers at the same time.
    for (const rs::Ref<rs::GameObject>& queued : pool.poolQueue)
        if (queued.get() == &toReturn) return;
    toReturn.SetActive(false);
    // Joining at the back while spawns take from the front reuses the longest-waiting object
    // first. The object goes to whichever pool the tag names, so callers must pass the tag it was
    // spawned with.
    pool.poolQueue.emplace_back(&toReturn);
}

void ObjectPooler::DelayedReturnObject(rs::GameObject& toReturn, const std::string& poolTag, float delay) {
    TryFindPoolTag(poolTag);
    StartCoroutine(DelayedReturn(rs::Ref<rs::GameObject>(&toReturn), poolTag, delay));
}

// The tag is taken by value because the routine outlives the call that started it; a reference to
// the caller's string could dangle after the wait.
rs::Routine ObjectPooler::DelayedReturn(rs::Ref<rs::GameObject> toReturn, std::string poolTag, float delay) {
    co_await rs::WaitForSeconds{delay};
    ReturnObject(*toReturn.checked(), poolTag);
}

void ObjectPooler::TryResolveUnassignedPools() {
    for (const rs::AssetRef<PoolGroup>& group : poolGroups) {
        if (!group) continue;
        for (const WeightedPool& member : group->poolsInGroup) {
            // The search covers pools added earlier in this same loop, so a pool missing from the
            // list but used by two groups is added once.
            if (!member.pool || std::find(pools.begin(), pools.end(), member.pool) != pools.end()) continue;
            rs::Log::Warning("There is " + member.pool->poolTag + " pool in " + group->groupTag +
                             " pool group, but not in Pools! Added automatically.");
            pools.push_back(member.pool);
        }
    }
}

RS_COMPONENT(ObjectPooler, "ObjectPooler") {
    // Just the two editor lists are registered; the three maps are derived from them at
    // initialisation.
    t.field("pools", &ObjectPooler::pools).field("poolGroups", &ObjectPooler::poolGroups);
}
