// engine/core/transform.cpp
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace rs {

// Local values are the source, and the world matrix, position and rotation are caches derived from
// them on demand. Setters change local values and call MarkDirty, which flags the subtree; reads
// call Recompute, which refreshes the ancestors first. World setters convert their argument
// through the parent into local values. Because flagging stops at a transform that is already
// dirty, a listener hears the first change after a read and not the ones that follow until the
// next read.
void Transform::MarkDirty() {
    // Invariant: a dirty transform has only dirty descendants, so the walk
    // stops at the first one already dirty.
    if (dirty_) {
        ++stamp_;
        return;
    }
    dirty_ = true;
    ++stamp_;
    if (listener_) listener_->OnTransformChanged(*this);
    for (Transform* c : children_) c->MarkDirty();
}

// Climbs until it meets a clean ancestor, then fills the caches on the way back down, so a
// parent's cache is valid before a child uses it.
void Transform::Recompute() const {
    if (!dirty_) return;
    if (parent_) {
        parent_->Recompute();
        // Normalizing keeps rounding from building up along a deep chain of products.
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
        world_ = parent_->world_ * TRS(localPosition_, localRotation_, localScale_);
        // Column 3 of the matrix holds the translation.
        worldPosition_ = Vec3(world_[3]);
    } else {
        worldRotation_ = localRotation_;
        world_ = TRS(localPosition_, localRotation_, localScale_);
        worldPosition_ = localPosition_;
    }
    dirty_ = false;
}

Vec3 Transform::position() const {
    Recompute();
    return worldPosition_;
}
Quat Transform::rotation() const {
    Recompute();
    return worldRotation_;
}
const Mat4& Transform::localToWorldMatrix() const {
    Recompute();
    return world_;
}
// Multiplies the local scales up the chain and ignores rotation. A rotated child under an uneven
// scale can have a skewed matrix, which these three factors do not express.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}



void Transform::SetPosition(const Vec3& p) {
    if (parent_) {
        // Only the parent's matrix is needed. Under an unrotated parent at x = 10 with scale 2,
        // world x = 14 becomes local x = 2.
        Mat4 inv = glm::inverse(parent_->localToWorldMatrix());
        localPosition_ = Vec3(inv * Vec4(p, 1.0f));
    } else {
        localPosition_ = p;
    }
    MarkDirty();
}

void Transform::SetRotation(const Quat& q) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    MarkDirty();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkDirty();
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& worldUp) {
    Vec3 d = worldPoint - position();
    // A point closer than about 1e-6 units gives no usable direction, so the rotation stays as it
    // is.
    if (glm::dot(d, d) < 1e-12f) return;
    SetRotation(LookRotation(d, worldUp));
}

void Transform::Rotate(const Vec3& e, bool worldSpace) {
    Quat q = Euler(e);
    // The side of the product picks the axes: on the left, q turns about the world axes; on the
    // right, about the object's own.
    if (worldSpace) SetRotation(q * rotation());
    else SetLocalRotation(localRotation_ * q);
}

void Transform::Translate(const Vec3& delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1.0f)); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(p, 1.0f));
}
// The zero w drops the translation. Scale still applies, unlike in TransformDirection, which only
// rotates.
Vec3 Transform::TransformVector(const Vec3& v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0.0f)); }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Each round matches one name among the direct children of the last match, and the first child in
// order wins when names repeat. An empty path gives null, and one trailing slash is ignored: "a/"
// finds the same child as "a".
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

// A root takes its index from the scene's root list, or 0 when it has no scene or is not listed.
int Transform::GetSiblingIndex() const {
    if (!parent_) {
        Scene* s = gameObject().scene();
        if (!s) return 0;
        auto& r = s->roots();
        auto it = std::find(r.begin(), r.end(), &gameObject());
        return it == r.end() ? 0 : static_cast<int>(it - r.begin());
    }
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    // Clamped after the removal, so the index counts places among the other children: with three
    // children, index 5 becomes 2, the last place.
    index = std::clamp(index, 0, static_cast<int>(c.size()));
    c.insert(c.begin() + index, this);
}

// childCount is one past the last valid place and relies on the clamp above.
void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->childCount() : 0); }

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// Only unlinks the two transforms. The dirty state, the scene's root list and the active state are
// left to the caller, as SetParent does.
void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& c = parent_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
    // World values must be read before the links change, since afterwards they would be computed
    // through the new parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    GameObject& go = gameObject();
    Scene* oldScene = go.scene();
    bool wasRoot = parent_ == nullptr;
    DetachFromParent();
    parent_ = newParent;
    if (newParent) newParent->children_.push_back(this);
    if (worldPositionStays) {
        dirty_ = true;
        if (newParent) {
            localPosition_ = Vec3(glm::inverse(newParent->localToWorldMatrix()) * Vec4(wp, 1.0f));
            localRotation_ = glm::normalize(glm::inverse(newParent->rotation()) * wr);
            Vec3 ps = newParent->lossyScale();
            // Per axis, a world scale of 6 under a parent scale of 2 gives 3. A zero parent axis
            // keeps the world value to avoid dividing by zero.
            localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                               ps.z != 0 ? ws.z / ps.z : ws.z);
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Cleared so that MarkDirty runs in full. On a dirty transform it would only bump the stamp,
    // and the listener would not hear of the move.
    dirty_ = false;
    MarkDirty();
    // An object that becomes a root stays in the scene it was in.
    Scene* newScene = newParent ? newParent->gameObject().scene() : oldScene;
    if (oldScene && wasRoot && newParent) oldScene->RemoveRoot(go);
    if (newScene && !newParent) newScene->AddRoot(go);
    if (newScene != oldScene) go.SetSceneRecursive(newScene);
    // Comes last, when links, root lists and scene agree, because activation callbacks may change
    // the hierarchy again.
    go.RecomputeActive();
}

void Transform::DetachChildren() {
    // Callbacks of the children's activation may change the list or destroy
    // a child: walk a checked copy.
    std::vector<Ref<Transform>> kids(children_.begin(), children_.end());
    // A child that an earlier callback moved to another parent fails the parent check and stays
    // where it was put.
    for (const Ref<Transform>& k : kids)
        if (Transform* t = k.get(); t && t->parent_ == this) t->SetParent(nullptr, true);
}

}  // namespace rs
