// game/progressbars/go_line_progress_bar.cpp
#include "game/progressbars/go_line_progress_bar.h"

#include "engine/core/game_object.h"

// Names the bar in log lines after its scene object, and registers the component with the shared
// line fields.
std::string GOLineProgressBar::BarName() const { return gameObject().name(); }

RS_COMPONENT(GOLineProgressBar, "GOLineProgressBar") { LineProgressBar::LineFields(t); }
