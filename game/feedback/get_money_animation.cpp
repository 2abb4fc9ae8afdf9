// game/feedback/get_money_animation.cpp
#include "game/feedback/get_money_animation.h"

#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/tween/tween.h"
#include "engine/fx/particle_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/core/canvas.h"
#include "game/core/level_run.h"
#include "game/feedback/extentions.h"

void GetMoneyAnimation::Awake() {
    rs::Audio::Prepare(coinsSound);
    _endPosition = LevelRun::Current().GetCanvas()->CurrentMoneyText->transform().position() + Offset;
}

void GetMoneyAnimation::OnDisable() {
    // A copy ended (destroyed, or waiting in its pool) leaves no tween behind
    // on its coins.
    for (rs::Tween& tween : tweens_) tween.Kill();
    tweens_.clear();
}

void GetMoneyAnimation::PlaceCoins() {
    // The first play notes where a new copy's coins stand; a copy played
    // again from its pool puts them back there, so each flight starts as a
    // new copy's does.
    const bool first = !coinsNoted_;
    coinsNoted_ = true;
    size_t i = 0;
    for (rs::Transform* coin : transform().children()) {
        if (!coin) continue;
        auto* rect = coin->gameObject().GetComponent<rs::RectTransform>();
        auto* image = coin->gameObject().GetComponent<rs::Image>();
        if (first) {
            coinStarts_.push_back(CoinStart{coin->localPosition(), rect ? rect->anchoredPosition() : rs::Vec2{0, 0},
                                            coin->localRotation(), coin->localScale(),
                                            image ? image->color : rs::Color(1, 1, 1, 1)});
            continue;
        }
        if (i >= coinStarts_.size()) break;
        const CoinStart& start = coinStarts_[i++];
        // The rectangle's place, then the depth the flight moved as well.
        if (rect) rect->SetAnchoredPosition(start.anchored);
        coin->SetLocalPosition(start.position);
        coin->SetLocalRotation(start.rotation);
        coin->SetLocalScale(start.scale);
        if (image) image->color = start.color;
    }
}

void GetMoneyAnimation::Initialize(rs::Transform& target, std::function<void()> callback) {
    PlaceCoins();
    // Ends after _time seconds: destroyed, or back in its pool when the fx
    // system made it.
    rs::Engine::Get().System<rs::FxSystem>().EndEffect(gameObject(), _time);
    rs::Ref<rs::Camera> camera(rs::Camera::main());
    transform().SetPosition(camera->WorldToScreenPoint(target.position() + StartPositionOffset));
    rs::Audio::Play(coinsSound, target.position());
    Extentions::ExecuteWithDelay(std::move(callback), _time);
    StartCoroutine(Coins());
}

rs::Routine GetMoneyAnimation::Coins() {
    for (rs::Transform* coin : transform().children()) {
        if (!coin) continue;
        tweens_.push_back(rs::Tween::Rotate(*coin, rs::Vec3(0, 0, 0), rs::Random::Range(0.6f * _time, _time)));
        tweens_.push_back(rs::Tween::Scale(*coin, rs::Vec3(1, 1, 1), rs::Random::Range(0.6f * _time, _time)));
    }
    // The fly-out holds the copy by a checked reference: a level restart may
    // have destroyed it by then, and then there is nothing to fly.
    rs::Ref<GetMoneyAnimation> self(this);
    Extentions::ExecuteWithDelay(_time / 3, [self] {
        if (!self) return;
        for (rs::Transform* coin : self->transform().children())
            if (coin) self->tweens_.push_back(rs::Tween::Move(*coin, self->_endPosition, 0.7f * self->_time));
    });
    // The alpha is the elapsed time itself: with _time 1 it ends just under 0.5.
    float elapsed = 0;
    while (elapsed < 0.5f * _time) {
        for (rs::Transform* coin : transform().children())
            if (coin)
                if (auto* image = coin->gameObject().GetComponent<rs::Image>()) image->color = rs::Color(1, 1, 1, elapsed);
        co_await rs::NextFrame{};
        elapsed += rs::Time::deltaTime();
    }
}

void GetMoneyAnimation::Fields(rs::TypeBuilder<GetMoneyAnimation>& t) {
    t.field("Offset", &GetMoneyAnimation::Offset)
        .field("StartPositionOffset", &GetMoneyAnimation::StartPositionOffset)
        .field("coinsSound", &GetMoneyAnimation::coinsSound)
        .field("_time", &GetMoneyAnimation::_time)
        .field("_endPosition", &GetMoneyAnimation::_endPosition)
        .hidden();
}

RS_COMPONENT(GetMoneyAnimation, "GetMoneyAnimation") { GetMoneyAnimation::Fields(t); }
