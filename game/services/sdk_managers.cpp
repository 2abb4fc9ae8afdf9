// game/services/sdk_managers.cpp
#include "game/services/sdk_managers.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/services/analytics.h"
#include "engine/services/attribution.h"
#include "engine/services/social.h"

// Hooks each outside service to its own component, so a scene starts just those whose components
// it carries. The components share no state and need no order among themselves; each relies on the
// engine's lifecycle calls to reach its service.
void AnalyticsSDKManager::Awake() { rs::Engine::Get().scene().DontDestroyOnLoad(gameObject()); }

void AnalyticsSDKManager::Start() { rs::Analytics::Initialize(); }

// Acts on the return only; going into the background does nothing. Start uses the same call, so
// connecting happens repeatedly in one run.
void AttributionSDKManager::OnApplicationPause(bool paused) {
    if (!paused) AttributionConnect();
}

void AttributionSDKManager::AttributionConnect() {
    rs::Attribution::GetClient(rs::Attribution::ApiKey()).Connect();
}

void SocialSDKManager::Awake() {
    if (!rs::Social::IsInitialized()) {
        rs::Ref<SocialSDKManager> self(this);
        // The SDK calls back on the main thread later; a destroyed manager
        // fails the callback at the engine's boundary instead of dangling.
        rs::Social::Init([self] { self->InitCallback(); }, [self](bool shown) { self->OnHideApp(shown); });
    } else {
        rs::Social::ActivateApp();
    }
}

void SocialSDKManager::InitCallback() {
    // Asks again because the callback also arrives when initialisation failed.
    if (rs::Social::IsInitialized())
        rs::Social::ActivateApp();
    else
        rs::Log::Info("Failed to Initialize the Social SDK");
}

// Coming back sets the scale to 1, whatever it was before the game was hidden.
void SocialSDKManager::OnHideApp(bool isGameShown) { rs::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f); }

RS_COMPONENT(AnalyticsSDKManager, "AnalyticsSDKManager") {}
RS_COMPONENT(AttributionSDKManager, "AttributionSDKManager") {
    t.operation("AttributionConnect", &AttributionSDKManager::AttributionConnect);
}
RS_COMPONENT(SocialSDKManager, "SocialSDKManager") {}
