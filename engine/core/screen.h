// engine/core/screen.h
// The screen size in pixels (the window, or --size when headless).
#pragma once

namespace rs::Screen {
int width();
int height();
void SetSize(int width, int height);
}  // namespace rs::Screen
