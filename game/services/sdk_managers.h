// game/services/sdk_managers.h
// Start-up of the three outside services: analytics (initialised before the
// first frame, its object kept across scene loads), install attribution
// (connects at start and on every return to the foreground) and the social
// SDK (initialised once; later creations only report an activation).
#pragma once

#include "engine/core/component.h"

class AnalyticsSDKManager : public rs::Component {
public:
    void Awake() override;
    void Start() override;
};

class AttributionSDKManager : public rs::Component {
public:
    void Start() override { AttributionConnect(); }
    void OnApplicationPause(bool paused) override;
    // Gets the attribution client for the app's key and asks it to connect.
    void AttributionConnect();
};

class SocialSDKManager : public rs::Component {
public:
    void Awake() override;

private:
    void InitCallback();
    // The game stands still (time scale 0) while it is not shown.
    void OnHideApp(bool isGameShown);
};
