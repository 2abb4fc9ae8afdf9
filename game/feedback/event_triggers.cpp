// game/feedback/event_triggers.cpp
#include "game/feedback/event_triggers.h"

#include "engine/core/reflect.h"
#include "engine/input/input.h"
#include "game/core/observer.h"

// Tests three keys independently each frame, so several pressed together raise several events in
// the order of the tests.
void EventTriggers::Update() {
    if (rs::Input::GetKeyDown("A")) Observer::Instance().checked()->OnWinLevel.Invoke();
    if (rs::Input::GetKeyDown("S")) Observer::Instance().checked()->OnLoseLevel.Invoke();
    if (rs::Input::GetKeyDown("W")) {
        // Raised before use: from 1, the first press sends 2, the next 3, then 4 wraps to 1.
        stimulationTypeCounter += 1;
        if (stimulationTypeCounter > 3) stimulationTypeCounter = 1;
        Observer::Instance().checked()->OnGetStimulationText.Invoke(static_cast<StimulType>(stimulationTypeCounter));
    }
}

RS_COMPONENT(EventTriggers, "EventTriggers") {}
RS_COMPONENT(AnimationHolder, "AnimationHolder") {}
