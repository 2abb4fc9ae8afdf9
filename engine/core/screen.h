// engine/core/screen.h
// The screen size in pixels (the window, or --size when headless) of the
// current engine; 540 x 960 for a new engine and when no engine runs.
// Setting it with no engine running changes nothing.
#pragma once

namespace rs::Screen {
int width();
int height();
void SetSize(int width, int height);
}  // namespace rs::Screen
