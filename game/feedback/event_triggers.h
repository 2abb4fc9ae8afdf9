// game/feedback/event_triggers.h
// Keyboard debug keys, checked every frame in this order: A raises the hub's
// win event, S its lose event (both straight on the lists, past the hub's
// once-per-level guard), W the praise event with the levels cycling
// Perfect, Insane, Good.
#pragma once

#include "engine/core/component.h"

class EventTriggers : public rs::Component {
public:
    void Update() override;

private:
    int stimulationTypeCounter = 1;
};

// Marks an object for scene content; does nothing.
class AnimationHolder : public rs::Component {};
