// game/feedback/extentions.cpp
#include "game/feedback/extentions.h"

#include "engine/core/delayed.h"
#include "engine/core/engine.h"

void Extentions::ExecuteWithDelay(std::function<void()> action, float t) {
    auto milliseconds = static_cast<long>(t * 1000.0f);
    // 0 ms: the engine runs it at once, inside this call.
    rs::Engine::Get().delayed().Run(static_cast<double>(milliseconds) / 1000.0, std::move(action));
}

void Extentions::ExecuteWithDelay(float t, std::function<void()> action) { ExecuteWithDelay(std::move(action), t); }
