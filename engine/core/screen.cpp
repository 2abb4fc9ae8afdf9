// engine/core/screen.cpp
#include "engine/core/screen.h"

#include "engine/core/engine.h"

namespace rs::Screen {
namespace {
// Forwards size reads and writes to the current engine. Without one, reads give these defaults and
// writes are dropped.
constexpr int kDefaultWidth = 540;
constexpr int kDefaultHeight = 960;
}  // namespace
int width() { return Engine::Exists() ? Engine::Get().screenWidth() : kDefaultWidth; }
int height() { return Engine::Exists() ? Engine::Get().screenHeight() : kDefaultHeight; }
void SetSize(int w, int h) {
    if (Engine::Exists()) Engine::Get().SetScreenSize(w, h);
}
}  // namespace rs::Screen
