// engine/ui/rect_transform.cpp
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/screen.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_system.h"

namespace rs {

namespace {
Vec2 ScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }
}  // namespace

float RectTransform::canvasScale() const {
    const UICanvas* c = gameObject().GetComponent<UICanvas>();
    return c ? c->ScaleFactor(ScreenSize()) : 1.0f;
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

RectTransform::Placement RectTransform::placement() const {
    if (parentRect()) return Placement::Child;
    if (const UICanvas* c = gameObject().GetComponent<UICanvas>())
        return c->renderMode == UICanvas::RenderMode::WorldSpace ? Placement::WorldCanvas
                                                                 : Placement::ScreenCanvas;
    return Placement::ScreenRoot;
}

bool RectTransform::inWorldCanvas() const {
    const RectTransform* r = this;
    while (const RectTransform* p = r->parentRect()) r = p;
    return r->placement() == Placement::WorldCanvas;
}

Vec2 RectTransform::ParentSize(Placement p) const {
    if (p == Placement::Child) return parentRect()->size();
    return ScreenSize();
}

Vec2 RectTransform::size() const {
    switch (placement()) {
        case Placement::ScreenCanvas:
            return ScreenSize() / canvasScale();
        case Placement::WorldCanvas:
            return sizeDelta_;
        case Placement::Child:
            return (anchorMax_ - anchorMin_) * parentRect()->size() + sizeDelta_;
        case Placement::ScreenRoot:
            break;
    }
    return (anchorMax_ - anchorMin_) * ScreenSize() + sizeDelta_;
}

ScreenRect RectTransform::rect() const {
    Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

void RectTransform::GetWorldCorners(Vec3 (&corners)[4]) const {
    ScreenRect r = rect();
    const Transform& t = transform();
    corners[0] = t.TransformPoint({r.x, r.y, 0});
    corners[1] = t.TransformPoint({r.x, r.y + r.height, 0});
    corners[2] = t.TransformPoint({r.x + r.width, r.y + r.height, 0});
    corners[3] = t.TransformPoint({r.x + r.width, r.y, 0});
}

ScreenRect RectTransform::worldRect() const {
    Vec3 c[4];
    GetWorldCorners(c);
    Vec2 lo{c[0].x, c[0].y}, hi = lo;
    for (const Vec3& p : c) {
        lo = glm::min(lo, Vec2{p.x, p.y});
        hi = glm::max(hi, Vec2{p.x, p.y});
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::Placeable() const {
    // Objects being built (detached) and template prototypes are placed
    // when a copy of them wakes in the scene.
    return gameObject().scene() != nullptr && !gameObject().isTemplate();
}

void RectTransform::SyncFromTransform() const {
    if (!applied_) return;
    Placement p = placement();
    if (p != appliedAs_ || p == Placement::ScreenCanvas || p == Placement::WorldCanvas) return;
    const Transform& t = transform();
    Vec3 now = p == Placement::Child ? t.localPosition() : t.position();
    if (now.x == written_.x && now.y == written_.y) return;
    anchoredPosition_ += Vec2{now.x - written_.x, now.y - written_.y};
    written_ = now;
}

Vec2 RectTransform::anchoredPosition() const {
    SyncFromTransform();
    return anchoredPosition_;
}

void RectTransform::Apply() {
    if (!Placeable()) return;
    Placement p = placement();
    if (p == Placement::WorldCanvas) {
        applied_ = false;
        return;
    }
    SyncFromTransform();
    Vec2 target;
    if (p == Placement::ScreenCanvas) {
        target = pivot_ * ScreenSize();
    } else {
        Vec2 ps = ParentSize(p);
        // The parent's rectangle in the space the position is written in:
        // the parent's own space (origin at its pivot) or the screen.
        Vec2 pmin = p == Placement::Child ? -parentRect()->pivot() * ps : Vec2{0, 0};
        Vec2 amin = pmin + anchorMin_ * ps;
        Vec2 amax = pmin + anchorMax_ * ps;
        target = amin + (amax - amin) * pivot_ + anchoredPosition_;
    }
    Transform& t = transform();
    if (p == Placement::ScreenCanvas) {
        // The canvas's scale makes its units screen pixels times the factor.
        const float k = canvasScale();
        const Vec3 ls = t.localScale();
        if (ls.x != k || ls.y != k || ls.z != 1.0f) t.SetLocalScale({k, k, 1.0f});
    }
    if (p == Placement::Child) {
        Vec3 lp = t.localPosition();
        if (lp.x != target.x || lp.y != target.y) t.SetLocalPosition({target.x, target.y, lp.z});
        written_ = t.localPosition();
    } else {
        Vec3 wp = t.position();
        // A world position read back after a write may differ in the last
        // bit; only write when the target moved by more than that.
        if (!applied_ || appliedAs_ != p || std::abs(wp.x - target.x) > 1e-4f ||
            std::abs(wp.y - target.y) > 1e-4f)
            t.SetPosition({target.x, target.y, wp.z});
        written_ = t.position();
    }
    appliedAs_ = p;
    applied_ = true;
}

void RectTransform::LayoutTree() {
    Apply();
    for (Transform* child : transform().children())
        if (RectTransform* r = child->gameObject().GetComponent<RectTransform>()) r->LayoutTree();
}

void RectTransform::Awake() {
    // The first placement comes from the fields alone: a position the
    // object had before it woke (from a file or a copy) is not a move.
    applied_ = false;
}

void RectTransform::OnEnable() {
    // Screen controls route presses through the UI system; make sure it
    // exists (after the input system) as soon as there is a control.
    if (Engine::Exists()) Engine::Get().System<UISystem>();
    Apply();
}

void RectTransform::SetAnchorMin(Vec2 v) {
    SyncFromTransform();
    anchorMin_ = v;
    LayoutTree();
}
void RectTransform::SetAnchorMax(Vec2 v) {
    SyncFromTransform();
    anchorMax_ = v;
    LayoutTree();
}
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    SyncFromTransform();
    anchorMin_ = min;
    anchorMax_ = max;
    LayoutTree();
}
void RectTransform::SetPivot(Vec2 v) {
    SyncFromTransform();
    pivot_ = v;
    LayoutTree();
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
    SyncFromTransform();
    anchoredPosition_ = v;
    Apply();
}
void RectTransform::SetSizeDelta(Vec2 v) {
    SyncFromTransform();
    sizeDelta_ = v;
    LayoutTree();
}
void RectTransform::SetSize(Vec2 s) {
    Placement p = placement();
    if (p == Placement::ScreenCanvas) return;
    Vec2 anchors = p == Placement::WorldCanvas ? Vec2{0, 0} : (anchorMax_ - anchorMin_) * ParentSize(p);
    SetSizeDelta(s - anchors);
}

// Field access for the table: reading and writing the stored values
// without laying out (files are read before the object is placed).
struct RectTransformFields {
    static Vec2 AnchoredPosition(const RectTransform& r) { return r.anchoredPosition(); }
    template <Vec2 RectTransform::*M>
    static Vec2 Get(const RectTransform& r) {
        return r.*M;
    }
    template <Vec2 RectTransform::*M>
    static void Set(RectTransform& r, Vec2 v) {
        r.SyncFromTransform();
        r.*M = v;
        r.LayoutTree();
    }
    static void SetAnchoredPosition(RectTransform& r, Vec2 v) { r.SetAnchoredPosition(v); }
    static void Register(TypeBuilder<RectTransform>& t);
};

void RectTransformFields::Register(TypeBuilder<RectTransform>& t) {
    using F = RectTransformFields;
    t.property<Vec2>("anchorMin", &F::Get<&RectTransform::anchorMin_>, &F::Set<&RectTransform::anchorMin_>)
        .property<Vec2>("anchorMax", &F::Get<&RectTransform::anchorMax_>, &F::Set<&RectTransform::anchorMax_>)
        .property<Vec2>("pivot", &F::Get<&RectTransform::pivot_>, &F::Set<&RectTransform::pivot_>)
        .property<Vec2>("anchoredPosition", &F::AnchoredPosition, &F::SetAnchoredPosition)
        .property<Vec2>("sizeDelta", &F::Get<&RectTransform::sizeDelta_>,
                        &F::Set<&RectTransform::sizeDelta_>);
}

RS_COMPONENT(RectTransform, "RectTransform") { RectTransformFields::Register(t); }

}  // namespace rs
