// engine/fx/fragment_manager.h
// The mesh fragmentation kit's manager: an object outside the levels under
// which breaking props may leave their debris, so the pieces outlive the
// prop (and the level) until the game clears them. It keeps two pools as
// children: fragments and particle effects parked for reuse.
//
// Names (the game finds them by name):
//   the manager object    "FragmentManager"
//   its fragment pool     "FragmentPool"
//   its particle pool     "ParticlePool"
// Every other child of the manager is debris. Clearing destroys the debris
// and keeps both pools.
#pragma once

#include <string_view>

#include "engine/core/component.h"

namespace rs {

class GameObject;
class Transform;

enum class FragmentPool { Fragments = 0, Particles = 1 };

class FragmentManager : public Component {
public:
    static constexpr const char* kObjectName = "FragmentManager";
    static constexpr const char* kFragmentPoolName = "FragmentPool";
    static constexpr const char* kParticlePoolName = "ParticlePool";

    // Most debris kept at once; adopting more destroys the oldest. 0: no limit.
    int maxDebris = 0;

    // The manager on the active object named kObjectName, or null.
    static FragmentManager* Find();
    // Find(), or a new root object of that name with a manager and its pools.
    static FragmentManager& Ensure();

    // The pools; made as children when missing.
    Transform& fragmentPool();
    Transform& particlePool();
    Transform& pool(FragmentPool which) {
        return which == FragmentPool::Fragments ? fragmentPool() : particlePool();
    }

    // Moves a piece under the manager, keeping its world placement.
    void AdoptDebris(Transform& piece);
    // Children that are neither pool.
    int debrisCount() const;
    // Destroys the debris at the end of the frame; returns how many.
    int ClearDebris();

    // Parks an object in a pool: deactivated, under the pool.
    void Park(GameObject& obj, FragmentPool which);
    // A parked object of that name, activated and moved under `parent` (a
    // root when null), keeping its world placement; null when none is parked.
    GameObject* Take(FragmentPool which, std::string_view name, Transform* parent = nullptr);
    int parkedCount(FragmentPool which);

    void Awake() override;

private:
    bool IsPool(const Transform& t) const;
    Transform& PoolNamed(const char* name);
};

}  // namespace rs
