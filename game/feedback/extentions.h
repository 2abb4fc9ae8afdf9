// game/feedback/extentions.h
// Runs an action once after a delay in seconds of real time: slow motion
// does not stretch it. The delay is truncated to whole milliseconds; below
// one millisecond the action runs inside the call, otherwise on the main
// thread in the frame after the timer runs out. Nothing cancels it: an
// action must hold checked references to whatever it touches. A failing
// action is logged and affects nothing else.
#pragma once

#include <functional>

class Extentions {
public:
    static void ExecuteWithDelay(std::function<void()> action, float t);
    static void ExecuteWithDelay(float t, std::function<void()> action);
};
