// game/feedback/hit_marker.cpp
#include "game/feedback/hit_marker.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/ui/rect_transform.h"
#include "game/enemies/enemy_events.h"

void HitMarker::Awake() {
    if (!mark) mark = rs::Ref<rs::Image>(gameObject().GetComponent<rs::Image>());
    if (!mark) rs::ThrowMissingReference("Image");
    if (rs::RectTransform* rect = mark->rectTransform()) size_ = rect->sizeDelta();
}

void HitMarker::OnEnable() {
    EnemyEvents::OnHit.Add(this, &HitMarker::EnemyHit);
    shown_ = 0;
    Show();
}

void HitMarker::OnDisable() { EnemyEvents::OnHit.Remove(this, &HitMarker::EnemyHit); }

void HitMarker::EnemyHit(Enemy& /*enemy*/, float /*damage*/, bool headshot) {
    // A body hit right after a head shot keeps the head shot's mark showing.
    head_ = headshot || (head_ && shown_ > 0.5f);
    shown_ = 1;
    Show();
}

void HitMarker::Update() {
    if (shown_ <= 0) return;
    shown_ = seconds > 0 ? std::max(0.0f, shown_ - rs::Time::unscaledDeltaTime() / seconds) : 0.0f;
    Show();
}

void HitMarker::Show() {
    rs::Color c = head_ ? headColor : bodyColor;
    c.a *= shown_;
    mark->color = c;
    if (rs::RectTransform* rect = mark->rectTransform()) {
        // The head shot's mark starts large and settles to the mark's size.
        const float grow = head_ ? 1 + (headGrow - 1) * shown_ : 1.0f;
        rect->SetSizeDelta(size_ * grow);
    }
}

void HitMarker::Fields(rs::TypeBuilder<HitMarker>& t) {
    t.field("mark", &HitMarker::mark)
        .field("bodyColor", &HitMarker::bodyColor)
        .field("headColor", &HitMarker::headColor)
        .field("seconds", &HitMarker::seconds)
        .min(0)
        .max(10)
        .field("headGrow", &HitMarker::headGrow)
        .min(0)
        .max(10);
}

RS_COMPONENT(HitMarker, "HitMarker") { HitMarker::Fields(t); }
