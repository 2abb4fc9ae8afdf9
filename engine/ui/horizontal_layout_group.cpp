// engine/ui/horizontal_layout_group.cpp
#include "engine/ui/horizontal_layout_group.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace rs {

namespace {
// Hidden children and children destroyed during this frame take no place
// in the row, so a row emptied and refilled in one frame shows the new
// children where they belong before the old ones are gone.
RectTransform* LaidOutChild(Transform* child) {
    GameObject& g = child->gameObject();
    return g.activeSelf() && !g.destroyPending() ? g.GetComponent<RectTransform>() : nullptr;
}
}  // namespace

void HorizontalLayoutGroup::Layout() {
    RectTransform* self = gameObject().GetComponent<RectTransform>();
    if (!self) return;
    Vec2 size = self->size();
    float total = 0;
    int count = 0;
    for (Transform* child : transform().children()) {
        if (RectTransform* r = LaidOutChild(child)) {
            total += r->size().x;
            ++count;
        }
    }
    if (count == 0) return;
    total += spacing * static_cast<float>(count - 1);

    const float fx[3] = {0, 0.5f, 1};
    float availW = size.x - static_cast<float>(padding.left + padding.right);
    float availH = size.y - static_cast<float>(padding.top + padding.bottom);
    float x = static_cast<float>(padding.left) + (availW - total) * fx[HorizontalIndex(childAlignment)];
    int v = VerticalIndex(childAlignment);
    for (Transform* child : transform().children()) {
        RectTransform* r = LaidOutChild(child);
        if (!r) continue;
        Vec2 cs = r->size();
        // Free space above the child: none for upper, all for lower.
        float below = static_cast<float>(padding.bottom) + (availH - cs.y) * (v == 0   ? 1.0f
                                                                              : v == 1 ? 0.5f
                                                                                       : 0.0f);
        // Children are tied to the parent's bottom-left corner and keep
        // their size.
        Vec2 pos{x + r->pivot().x * cs.x, below + r->pivot().y * cs.y};
        if (r->anchorMin() != Vec2{0, 0} || r->anchorMax() != Vec2{0, 0}) {
            r->SetAnchors({0, 0}, {0, 0});
            r->SetSizeDelta(cs);
        } else if (r->sizeDelta() != cs) {
            r->SetSizeDelta(cs);
        }
        if (r->anchoredPosition() != pos) r->SetAnchoredPosition(pos);
        x += cs.x + spacing;
    }
}

void HorizontalLayoutGroup::OnEnable() {
    if (Engine::Exists()) Engine::Get().System<UISystem>().AddLayoutGroup(*this);
    Layout();
}

void HorizontalLayoutGroup::OnDisable() {
    if (!Engine::Exists()) return;
    if (UISystem* ui = Engine::Get().GetSystem<UISystem>()) ui->RemoveLayoutGroup(*this);
}

RS_RECORD(RectOffset, "RectOffset") {
    t.field("left", &RectOffset::left)
        .field("right", &RectOffset::right)
        .field("top", &RectOffset::top)
        .field("bottom", &RectOffset::bottom);
}

RS_COMPONENT(HorizontalLayoutGroup, "HorizontalLayoutGroup") {
    t.field("spacing", &HorizontalLayoutGroup::spacing)
        .field("padding", &HorizontalLayoutGroup::padding)
        .field("childAlignment", &HorizontalLayoutGroup::childAlignment);
}

}  // namespace rs
