// engine/core/transform.h
// Placement of a scene object: local position, rotation and scale under an
// optional parent, with ordered children. World values are cached and
// recomputed lazily; moving a parent marks the whole subtree dirty, and a
// listener (physics) hears when an object's world placement changes.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace rs {

class Transform;

// Told when a transform's world placement may have changed, and when its
// object's layer changes.
class TransformListener {
public:
    virtual ~TransformListener() = default;
    virtual void OnTransformChanged(Transform& t) = 0;
    virtual void OnLayerChanged(Transform&) {}
};

class Transform final : public Component {
public:
    Transform() = default;

    // World placement.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return EulerAngles(rotation()); }
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& e) { SetRotation(Euler(e)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    // Placement relative to the parent.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Euler(e)); }
    void SetLocalScale(const Vec3& s);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    void SetForward(const Vec3& f) { SetRotation(LookRotation(f, kUp)); }

    void LookAt(const Vec3& worldPoint, const Vec3& worldUp = kUp);
    void LookAt(const Transform& target, const Vec3& worldUp = kUp) { LookAt(target.position(), worldUp); }
    void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void Translate(const Vec3& delta, bool worldSpace = false);

    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
    Vec3 TransformVector(const Vec3& v) const;
    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

    // Hierarchy. SetParent keeps the world placement when worldPositionStays
    // is true, else keeps the local values. A null parent makes a root.
    Transform* parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    // Makes every child a root (of the scene when this object is in one),
    // each keeping its world placement, in child order.
    void DetachChildren();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;  // null when out of range
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a path "a/b/c" of names below this one.
    Transform* Find(std::string_view nameOrPath) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    bool IsChildOf(const Transform& other) const;  // true for itself too
    Transform& root();
    const Transform& root() const { return const_cast<Transform*>(this)->root(); }

    void SetListener(TransformListener* l) { listener_ = l; }
    TransformListener* listener() const { return listener_; }
    // Bumped when the world placement (of this or a parent) changes after it
    // was last read; a reader that reads the placement whenever it sees a new
    // stamp never misses a change.
    uint32_t changeStamp() const { return stamp_; }

private:
    friend class GameObject;
    friend class Scene;
    void MarkDirty();
    void Recompute() const;
    void DetachFromParent();

    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    TransformListener* listener_ = nullptr;
    uint32_t stamp_ = 0;

    mutable bool dirty_ = true;
    mutable Mat4 world_{1.0f};
    mutable Vec3 worldPosition_{0, 0, 0};
    mutable Quat worldRotation_{1, 0, 0, 0};
};

}  // namespace rs
