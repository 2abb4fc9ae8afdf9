// engine/core/screen.cpp
#include "engine/core/screen.h"

namespace rs::Screen {
namespace {
int g_width = 540;
int g_height = 960;
}  // namespace
int width() { return g_width; }
int height() { return g_height; }
void SetSize(int w, int h) {
    if (w > 0) g_width = w;
    if (h > 0) g_height = h;
}
}  // namespace rs::Screen
