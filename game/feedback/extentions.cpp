// game/feedback/extentions.cpp
#include "game/feedback/extentions.h"

#include <algorithm>

#include "engine/core/delayed.h"
#include "engine/core/engine.h"

void Extentions::ExecuteWithDelay(std::function<void()> action, float t) {
    // Whole milliseconds. A delay past a day is held there and one that is not
    // a number runs at once: converting a huge float to an integer is undefined.
    constexpr double kLongest = 86400.0;
    double seconds = t > 0 ? std::min(static_cast<double>(t), kLongest) : 0.0;
    auto milliseconds = static_cast<long>(seconds * 1000.0);
    // 0 ms: the engine runs it at once, inside this call.
    rs::Engine::Get().delayed().Run(static_cast<double>(milliseconds) / 1000.0, std::move(action));
}

void Extentions::ExecuteWithDelay(float t, std::function<void()> action) { ExecuteWithDelay(std::move(action), t); }
