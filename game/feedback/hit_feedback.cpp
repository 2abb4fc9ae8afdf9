// game/feedback/hit_feedback.cpp
#include "game/feedback/hit_feedback.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/ui/rect_transform.h"
#include "game/core/canvas.h"
#include "game/core/level_run.h"
#include "game/core/observer.h"
#include "game/enemies/enemy_events.h"
#include "game/feedback/damage_text.h"
#include "game/feedback/stimulation_text.h"

namespace {
const rs::Color kBodyNumber{1, 1, 1, 1};
const rs::Color kHeadNumber{1, 0.8f, 0.15f, 1};
constexpr float kAboveHead = 0.9f;  // units over the head's centre, clear of the health bar
}  // namespace

void HitFeedback::OnEnable() {
    EnemyEvents::OnHit.Add(this, &HitFeedback::EnemyHit);
    EnemyEvents::OnKilled.Add(this, &HitFeedback::EnemyKilled);
    // The hub's praise event shows the caption, whoever raises it (a kill
    // here, the debug key W); without a hub a kill shows it directly.
    const std::vector<Observer*> hubs = rs::Engine::Get().scene().FindAllActive<Observer>();
    hub = rs::Ref<Observer>(hubs.empty() ? nullptr : hubs.front());
    if (hub) hub->OnGetStimulationText.Add(this, &HitFeedback::Show);
    // A pack's hits show a few numbers at once: their copies are made now,
    // not at the first hits of a fight.
    if (damageNumber) rs::Engine::Get().System<rs::FxSystem>().Reserve(*damageNumber, 12);
}

void HitFeedback::OnDisable() {
    EnemyEvents::OnHit.Remove(this, &HitFeedback::EnemyHit);
    EnemyEvents::OnKilled.Remove(this, &HitFeedback::EnemyKilled);
    if (hub) hub->OnGetStimulationText.Remove(this, &HitFeedback::Show);
}

StimulType HitFeedback::PraiseFor(int streak, bool headshot) {
    if (streak >= 3) return StimulType::Insane;
    if (streak == 2) return StimulType::Perfect;
    return headshot ? StimulType::Good : StimulType::None;
}

void HitFeedback::EnemyHit(Enemy& enemy, float damage, bool headshot) {
    if (!damageNumber) return;
    rs::Camera* camera = rs::Camera::main();
    const rs::Transform& body = EnemyComponent(enemy).transform();
    const rs::Transform* head = body.Find("Ragdoll/Head");
    const rs::Vec3 over = (head ? head->position() : body.position() + rs::Vec3(0, 1.7f, 0)) +
                          rs::Vec3(0, kAboveHead, 0);
    // Facing the way the camera looks, as the health bars do.
    const rs::Quat facing = camera ? rs::LookRotation(camera->transform().forward()) : rs::QuatIdentity();
    // From a pool: a number whose time is up waits for the next hit.
    rs::FxSystem& fx = rs::Engine::Get().System<rs::FxSystem>();
    rs::GameObject& number = fx.SpawnPooled(*damageNumber, over, facing);
    if (DamageText* text = number.GetComponentInChildren<DamageText>()) {
        char label[32];
        std::snprintf(label, sizeof label, "-%g", static_cast<double>(damage));
        text->SetUpDamageText(label, headshot ? kHeadNumber : kBodyNumber);
    }
    fx.EndEffect(number, numberSeconds);
}

void HitFeedback::EnemyKilled(Enemy& /*enemy*/, bool headshot) {
    const float now = rs::Time::time();
    streak = now - lastKill <= multiKillSeconds ? streak + 1 : 1;
    lastKill = now;
    const StimulType level = PraiseFor(streak, headshot);
    if (level != StimulType::None) Praise(level);
}

void HitFeedback::Praise(StimulType level) {
    if (hub)
        hub->OnGetStimulationText.Invoke(level);
    else
        Show(level);
}

void HitFeedback::Show(StimulType level) {
    const rs::Ref<Canvas>& hud = LevelRun::Current().GetCanvas();
    if (!praise || !hud) return;
    // Captions come from a pool, as damage numbers do: a caption whose time
    // is up (or that a new praise replaced) waits for the next praise, and
    // comes back with its components woken anew, as a fresh copy.
    rs::FxSystem& fx = rs::Engine::Get().System<rs::FxSystem>();
    // One caption at a time: a new praise takes the place of the last.
    if (shown) fx.EndEffect(*shown);
    // Laid out as a copy made under the HUD keeping its local placement: the
    // template's anchored position, whatever the copy's last play or the
    // spawn's pose left in its rectangle.
    rs::Transform& parent = hud->transform();
    const rs::Transform& original = praise->transform();
    rs::GameObject& caption = fx.SpawnPooled(*praise, parent.TransformPoint(original.localPosition()),
                                             parent.rotation() * original.localRotation(), &parent);
    caption.transform().SetLocalRotation(original.localRotation());
    const rs::RectTransform* originalRect = praise->GetComponent<rs::RectTransform>();
    if (rs::RectTransform* rect = caption.GetComponent<rs::RectTransform>(); rect && originalRect)
        rect->SetAnchoredPosition(originalRect->anchoredPosition());
    else
        caption.transform().SetLocalPosition(original.localPosition());
    shown = rs::Ref<rs::GameObject>(&caption);
    if (StimulationText* text = caption.GetComponent<StimulationText>()) text->SetTextAndPlay(level);
    if (rs::Trace::Enabled()) rs::Trace::Emit("praise", {{"level", rs::EnumName(level)}, {"streak", streak}});
    fx.EndEffect(caption, praiseSeconds);
}

RS_COMPONENT(HitFeedback, "HitFeedback") {
    t.field("damageNumber", &HitFeedback::damageNumber)
        .field("praise", &HitFeedback::praise)
        .field("multiKillSeconds", &HitFeedback::multiKillSeconds)
        .field("numberSeconds", &HitFeedback::numberSeconds)
        .field("praiseSeconds", &HitFeedback::praiseSeconds);
}
