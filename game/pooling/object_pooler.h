// game/pooling/object_pooler.h
// The scene's pool manager: pools keyed by tag hand out deactivated copies
// again instead of spawning anew; groups draw a member pool uniformly or by
// weight. Objects come back by hand, after a delay, or automatically a
// fixed game time after every spawn (routines owned by the pooler: they
// stop with it). The maps are built when the pooler is created.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/routine.h"
#include "engine/math/math.h"
#include "game/core/singleton.h"
#include "game/pooling/pool.h"

class ObjectPooler : public Singleton::Singleton<ObjectPooler> {
public:
    // Editor values.
    std::vector<rs::AssetRef<Pool>> pools;
    std::vector<rs::AssetRef<PoolGroup>> poolGroups;

    std::unordered_map<std::string, rs::AssetRef<Pool>> poolsDictionary;
    std::unordered_map<std::string, rs::AssetRef<PoolGroup>> poolGroupsDictionary;
    std::unordered_map<std::string, std::vector<std::string>> groupTagToHisPoolTagsDictionary;

    void Awake() override;

    // Empty when the tag is unknown (after its error line).
    rs::Ref<rs::GameObject> SpawnObject(const std::string& poolTag);
    rs::Ref<rs::GameObject> SpawnObject(const std::string& poolTag, rs::Vec3 position);
    rs::Ref<rs::GameObject> SpawnObject(const std::string& poolTag, rs::Vec3 position, rs::Quat rotation);
    rs::Ref<rs::GameObject> SpawnRandomObject(const std::string& groupTag);
    rs::Ref<rs::GameObject> SpawnRandomObject(const std::string& groupTag, rs::Vec3 position);
    rs::Ref<rs::GameObject> SpawnRandomObject(const std::string& groupTag, rs::Vec3 position, rs::Quat rotation);
    // Each member with probability weight / totalWeight; a group whose
    // weights are all 0 yields its first member.
    rs::Ref<rs::GameObject> SpawnWeightedRandomObject(const std::string& groupTag);

    void ReturnObject(rs::GameObject& toReturn, const std::string& poolTag);
    // Returns the object after `delay` seconds of game time.
    void DelayedReturnObject(rs::GameObject& toReturn, const std::string& poolTag, float delay);
    // Adds group members missing from `pools` to `pools` (spawnable from the
    // next initialisation).
    void TryResolveUnassignedPools();

private:
    void InitializeSingleObjectPools();
    void InitializeObjectPoolGroups();
    void InitializePooler();
    bool TryFindPoolTag(const std::string& poolTag);
    bool TryFindGroupTag(const std::string& groupTag);
    rs::Routine DelayedReturn(rs::Ref<rs::GameObject> toReturn, std::string poolTag, float delay);
};
