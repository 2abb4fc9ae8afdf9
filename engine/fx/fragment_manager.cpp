// engine/fx/fragment_manager.cpp
#include "engine/fx/fragment_manager.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace rs {

// Keeps debris and reusable objects under one manager object. Its direct children are debris,
// limited by maxDebris, except for two named pools that hold parked objects until Take hands one
// out again. Pools are looked up by name and created when absent, so even asking for a count can
// create one.
RS_COMPONENT(FragmentManager, "FragmentManager") { t.field("maxDebris", &FragmentManager::maxDebris); }

FragmentManager* FragmentManager::Find() {
    GameObject* g = Engine::Get().scene().Find(kObjectName);
    return g ? g->GetComponent<FragmentManager>() : nullptr;
}

FragmentManager& FragmentManager::Ensure() {
    if (FragmentManager* m = Find()) return *m;
    GameObject& g = Engine::Get().scene().CreateObject(kObjectName);
    return g.AddComponent<FragmentManager>();
}

// Called for their side effect of creating both pools up front.
void FragmentManager::Awake() {
    fragmentPool();
    particlePool();
}

Transform& FragmentManager::PoolNamed(const char* name) {
    if (Transform* t = transform().Find(name)) return *t;
    return Engine::Get().scene().CreateObject(name, &transform()).transform();
}

Transform& FragmentManager::fragmentPool() { return PoolNamed(kFragmentPoolName); }
Transform& FragmentManager::particlePool() { return PoolNamed(kParticlePoolName); }

// Checks the parent as well as the name, so a pool's namesake elsewhere in the scene does not
// match.
bool FragmentManager::IsPool(const Transform& t) const {
    const std::string& n = t.gameObject().name();
    return t.parent() == &transform() && (n == kFragmentPoolName || n == kParticlePoolName);
}

void FragmentManager::AdoptDebris(Transform& piece) {
    piece.SetParent(&transform(), true);
    if (maxDebris <= 0) return;
    // The new piece is already counted: a limit of 3 with 3 older pieces gives 4 - 3 = 1 to
    // remove. A limit of zero or less means no limit.
    int excess = debrisCount() - maxDebris;
    // Oldest first: children keep the order they were adopted in.
    for (Transform* c : transform().children()) {
        if (excess <= 0) break;
        // Skips what debrisCount skips, so that excess is spent only on pieces it counted.
        if (IsPool(*c) || c->gameObject().destroyPending()) continue;
        // The loop walks the live child list, so it needs Destroy to leave that list unchanged
        // meanwhile.
        Engine::Get().scene().Destroy(c->gameObject());
        --excess;
    }
}

int FragmentManager::debrisCount() const {
    int n = 0;
    for (const Transform* c : transform().children())
        if (!IsPool(*c) && !c->gameObject().destroyPending()) ++n;
    return n;
}

int FragmentManager::ClearDebris() {
    int n = 0;
    for (Transform* c : transform().children()) {
        if (IsPool(*c) || c->gameObject().destroyPending()) continue;
        Engine::Get().scene().Destroy(c->gameObject());
        ++n;
    }
    return n;
}

int FragmentManager::parkedCount(FragmentPool which) { return pool(which).childCount(); }

void FragmentManager::Park(GameObject& obj, FragmentPool which) {
    // Switched off before the move, while Take switches on after it, so the object changes parent
    // inactive.
    obj.SetActive(false);
    obj.transform().SetParent(&pool(which), true);
}

GameObject* FragmentManager::Take(FragmentPool which, std::string_view name, Transform* parent) {
    for (Transform* c : pool(which).children()) {
        GameObject& g = c->gameObject();
        if (g.name() != name || g.destroyPending()) continue;
        // This removes c from the list being walked, so the loop must not continue afterwards.
        c->SetParent(parent, true);
        g.SetActive(true);
        return &g;
    }
    return nullptr;
}

}  // namespace rs
