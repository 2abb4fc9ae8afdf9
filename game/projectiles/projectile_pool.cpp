// game/projectiles/projectile_pool.cpp
#include "game/projectiles/projectile_pool.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"

namespace {

void TraceObject(const char* kind, const rs::GameObject& g) {
    if (rs::Trace::Enabled()) rs::Trace::Emit(kind, {{"name", g.name()}, {"path", g.Path()}});
}

// The copy's objects and components are the template's: the same children
// and the same component types in the same order.
bool SameShape(const rs::GameObject& original, const rs::GameObject& copy) {
    const auto& a = original.components();
    const auto& b = copy.components();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i]->typeInfo() != b[i]->typeInfo()) return false;
    const std::vector<rs::Transform*>& ka = original.transform().children();
    const std::vector<rs::Transform*>& kb = copy.transform().children();
    if (ka.size() != kb.size()) return false;
    for (size_t i = 0; i < ka.size(); ++i)
        if (!SameShape(ka[i]->gameObject(), kb[i]->gameObject())) return false;
    return true;
}

// Every object and component of the template's tree.
void CollectTree(const rs::GameObject& g, std::vector<const rs::Object*>& out) {
    out.push_back(&g);
    for (const auto& c : g.components()) out.push_back(c.get());
    for (const rs::Transform* k : g.transform().children()) CollectTree(k->gameObject(), out);
}

// Whether a copy of `original` can be played again by setting its fields
// back: a projectile at its root, and no reference into its own objects (a
// copy's would point into the copy, the template's field into the template).
bool Reusable(const rs::GameObject& original) {
    if (!original.GetComponent<PooledProjectile>()) return false;
    std::vector<const rs::Object*> tree;
    CollectTree(original, tree);
    bool inward = false;
    const rs::RefVisitor check = [&](rs::RefBase& r) {
        if (std::find(tree.begin(), tree.end(), r.rawObject()) != tree.end()) inward = true;
    };
    for (const rs::Object* o : tree) {
        const auto* c = dynamic_cast<const rs::Component*>(o);
        if (!c || !c->typeInfo()) continue;
        for (const rs::FieldDesc& f : c->typeInfo()->fields())
            if (f.holdsRefs()) f.visitRefs(const_cast<void*>(rs::detail::ToVoid<rs::Object>(c)), check);
    }
    return !inward;
}

// The copy's tree set back to the template's (the root's own placement and
// active flag are the caller's): descendants' local placement and active
// flags, every component's enabled flag and registered member fields, and
// each projectile's run-time state.
void Restore(const rs::GameObject& original, rs::GameObject& copy, bool root) {
    const auto& a = original.components();
    const auto& b = copy.components();
    for (size_t i = 0; i < a.size(); ++i) {
        rs::Component& dst = *b[i];
        const rs::Component& src = *a[i];
        if (&dst == &copy.transform()) continue;
        if (dst.enabled() != src.enabled()) dst.SetEnabled(src.enabled());
        // Member fields only: a property (a value behind accessors, such as
        // a body's mass) is copied through a value made for it, and nothing
        // sets one on a projectile in flight.
        if (const rs::TypeInfo* type = src.typeInfo())
            for (const rs::FieldDesc& f : type->fields())
                if (f.memberAt) f.copy(rs::detail::ToVoid<rs::Object>(&dst), rs::detail::ToVoid<rs::Object>(&src));
        if (auto* projectile = dynamic_cast<PooledProjectile*>(&dst)) projectile->ResetForReplay();
    }
    if (!root) {
        rs::Transform& t = copy.transform();
        const rs::Transform& o = original.transform();
        t.SetLocalPosition(o.localPosition());
        t.SetLocalRotation(o.localRotation());
        t.SetLocalScale(o.localScale());
        if (copy.activeSelf() != original.activeSelf()) copy.SetActive(original.activeSelf());
    }
    const std::vector<rs::Transform*>& ka = original.transform().children();
    const std::vector<rs::Transform*>& kb = copy.transform().children();
    for (size_t i = 0; i < ka.size(); ++i) Restore(ka[i]->gameObject(), kb[i]->gameObject(), false);
}

// EndFlight of every projectile in the tree, where their OnDestroy would run
// (components first, then the children in order).
bool EndProjectiles(rs::GameObject& g) {
    rs::Ref<rs::GameObject> self(&g);
    for (size_t i = 0; i < g.components().size(); ++i)
        if (auto* projectile = dynamic_cast<PooledProjectile*>(g.components()[i].get())) {
            rs::Engine::Guard("OnDestroy", g.components()[i].get(), [projectile] { projectile->EndFlight(); });
            if (!self) return false;
        }
    for (size_t i = 0; i < g.transform().children().size(); ++i)
        if (!EndProjectiles(g.transform().children()[i]->gameObject())) return false;
    return true;
}

}  // namespace

ProjectilePool& ProjectilePool::Get() { return rs::Engine::Get().System<ProjectilePool>(); }

ProjectilePool::Pool& ProjectilePool::PoolOf(const rs::GameObject& original) {
    Pool* free = nullptr;
    for (Pool& p : pools_) {
        if (!p.originalRef) {
            // Its template is gone: its copies go with it, the slot is free.
            for (rs::Ref<rs::GameObject>& c : p.idle)
                if (rs::GameObject* g = c.get()) rs::Engine::Get().scene().Destroy(*g);
            for (rs::Ref<rs::GameObject>& c : p.ahead)
                if (rs::GameObject* g = c.get()) rs::Engine::Get().scene().DiscardAhead(*g);
            p.idle.clear();
            p.ahead.clear();
            p.original = nullptr;
            if (!free) free = &p;
            continue;
        }
        if (p.original == &original) return p;
    }
    if (!free) {
        pools_.emplace_back();
        free = &pools_.back();
    }
    free->original = &original;
    free->originalRef = rs::Ref<rs::GameObject>(const_cast<rs::GameObject*>(&original));
    free->reusable = Reusable(original);
    return *free;
}

ProjectilePool::Member* ProjectilePool::MemberOf(const rs::GameObject& copy) {
    const auto* projectile = copy.GetComponent<PooledProjectile>();
    if (!projectile || projectile->poolMember_ < 0) return nullptr;
    const auto index = static_cast<size_t>(projectile->poolMember_);
    if (index >= members_.size() || members_[index].copy.get() != &copy) return nullptr;
    return &members_[index];
}

void ProjectilePool::Join(rs::GameObject& copy, uint32_t pool) {
    auto* projectile = copy.GetComponent<PooledProjectile>();
    if (!projectile) return;
    if (members_.size() == members_.capacity()) {
        // Forget destroyed copies now and then, not at every spawn.
        std::erase_if(members_, [](const Member& m) { return !m.copy; });
        for (size_t i = 0; i < members_.size(); ++i)
            if (auto* p = members_[i].copy->GetComponent<PooledProjectile>()) p->poolMember_ = static_cast<int32_t>(i);
    }
    projectile->poolMember_ = static_cast<int32_t>(members_.size());
    members_.push_back(Member{rs::Ref<rs::GameObject>(&copy), pool, 0, false});
}

rs::GameObject& ProjectilePool::Spawn(const rs::GameObject& original, const rs::Vec3& position,
                                      const rs::Quat& rotation, rs::Transform* parent) {
    const auto id = static_cast<uint32_t>(&PoolOf(original) - pools_.data());
    while (pools_[id].reusable && !pools_[id].idle.empty()) {
        rs::GameObject* c = pools_[id].idle.back().get();
        pools_[id].idle.pop_back();
        // Destroyed meanwhile, or turned on again by other code: not idle.
        if (!c || c->activeSelf() || c->destroyPending() || !MemberOf(*c)) continue;
        if (Replay(original, *c, position, rotation, parent)) return *c;
    }
    const bool reusable = pools_[id].reusable;
    rs::Scene& scene = rs::Engine::Get().scene();
    rs::GameObject* made = nullptr;
    while (reusable && !made && !pools_[id].ahead.empty()) {
        made = pools_[id].ahead.back().get();
        pools_[id].ahead.pop_back();
    }
    rs::GameObject& copy =
        made ? scene.SpawnAhead(*made, position, rotation, parent) : scene.Instantiate(original, position, rotation, parent);
    if (reusable && pools_[id].originalRef) Join(copy, id);
    return copy;
}

void ProjectilePool::Reserve(const rs::GameObject& original, size_t count) {
    const auto id = static_cast<uint32_t>(&PoolOf(original) - pools_.data());
    if (!pools_[id].reusable) return;
    if (pools_[id].ahead.capacity() < count) pools_[id].ahead.reserve(count);
    if (pools_[id].idle.capacity() < count) pools_[id].idle.reserve(count);
    if (members_.capacity() < members_.size() + count) members_.reserve(2 * (members_.size() + count));
    size_t have = 0;
    for (const Member& m : members_) have += m.copy && m.pool == id ? 1 : 0;
    for (const rs::Ref<rs::GameObject>& c : pools_[id].ahead) have += c ? 1 : 0;
    for (; have < count; ++have) pools_[id].ahead.emplace_back(&rs::Engine::Get().scene().CopyAhead(original));
}

bool ProjectilePool::Replay(const rs::GameObject& original, rs::GameObject& copy, const rs::Vec3& position,
                            const rs::Quat& rotation, rs::Transform* parent) {
    if (!SameShape(original, copy)) {
        rs::Engine::Get().scene().Destroy(copy);
        return false;
    }
    // As Scene::Instantiate places a new copy: the template's local placement
    // under the parent, then the world pose.
    rs::Transform& t = copy.transform();
    if (t.parent() != parent) t.SetParent(parent, false);
    // Named as a new copy is (a name set by other code meanwhile goes).
    const std::string& name = copy.name();
    const std::string& base = original.name();
    constexpr std::string_view kSuffix = "(Clone)";
    if (name.size() != base.size() + kSuffix.size() || name.compare(0, base.size(), base) != 0 ||
        name.compare(base.size(), kSuffix.size(), kSuffix) != 0)
        copy.SetName(base + std::string(kSuffix));
    Restore(original, copy, true);
    const rs::Transform& o = original.transform();
    t.SetLocalPosition(o.localPosition());
    t.SetLocalRotation(o.localRotation());
    t.SetLocalScale(o.localScale());
    t.SetPosition(position);
    t.SetRotation(rotation);
    TraceObject("spawn", copy);
    rs::Lifecycle::Rewind(copy);
    copy.SetActive(true);
    return true;
}

void ProjectilePool::End(rs::GameObject& copy, float delay) {
    Member* m = MemberOf(copy);
    if (!m) {
        rs::Engine::Get().scene().Destroy(copy, delay);
        return;
    }
    if (delay > 0) {
        due_.push_back(DueEnd{rs::Ref<rs::GameObject>(&copy), rs::Engine::Get().time().time + delay, m->flight});
        return;
    }
    if (m->ending || copy.destroyPending()) return;
    m->ending = true;
    now_.push_back(DueEnd{rs::Ref<rs::GameObject>(&copy), 0, m->flight});
}

void ProjectilePool::EndFrame() {
    // As the scene's destruction: the ends asked for this frame in their
    // order, then the delayed ones now due, in theirs.
    const double time = rs::Engine::Get().time().time;
    size_t kept = 0;
    for (size_t i = 0; i < due_.size(); ++i) {
        if (due_[i].copy && time + 1e-7 < due_[i].due) {
            if (kept != i) due_[kept] = std::move(due_[i]);
            ++kept;
            continue;
        }
        if (due_[i].copy) now_.push_back(std::move(due_[i]));
    }
    due_.resize(kept);
    // An end may ask for more (indexed: the list grows while it is walked).
    for (size_t i = 0; i < now_.size(); ++i) {
        rs::GameObject* copy = now_[i].copy.get();
        if (!copy || copy->destroyPending()) continue;
        Member* m = MemberOf(*copy);
        if (!m || m->flight != now_[i].flight) continue;  // ended already, flying again
        Park(*copy, m->pool);
    }
    now_.clear();
}

void ProjectilePool::Park(rs::GameObject& copy, uint32_t pool) {
    Member* m = MemberOf(copy);
    ++m->flight;
    m->ending = false;
    TraceObject("destroy", copy);
    rs::Ref<rs::GameObject> self(&copy);
    copy.SetActive(false);
    if (!self || !EndProjectiles(copy)) return;
    if (copy.activeSelf() || copy.destroyPending()) return;  // taken back by its own end
    copy.transform().SetParent(nullptr, false);
    if (pool < pools_.size() && pools_[pool].originalRef) pools_[pool].idle.emplace_back(copy);
    else rs::Engine::Get().scene().Destroy(copy);
}

size_t ProjectilePool::IdleCopies(const rs::GameObject& original) const {
    for (const Pool& p : pools_)
        if (p.original == &original && p.originalRef) {
            size_t n = 0;
            for (const rs::Ref<rs::GameObject>& c : p.idle) n += c ? 1 : 0;
            return n;
        }
    return 0;
}

void ProjectilePool::Shutdown() {
    // Copies made ahead go with the scene (they are its detached objects).
    pools_.clear();
    members_.clear();
    due_.clear();
    now_.clear();
}
