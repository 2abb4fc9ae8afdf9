// game/progressbars/example_bars.cpp
#include "game/progressbars/example_bars.h"

// Registers the concrete bars under their class names. They add no fields of their own here: line
// bars use the shared LineFields and stage bars StageFields, so a field added to either helper
// reaches each bar of that kind.
RS_COMPONENT(FirstExampleProgressBar, "FirstExampleProgressBar") { LineProgressBar::LineFields(t); }
RS_COMPONENT(SecondExampleProgressBar, "SecondExampleProgressBar") { LineProgressBar::LineFields(t); }
RS_COMPONENT(HealthExampleTreeProgressBar, "HealthExampleTreeProgressBar") { LineProgressBar::LineFields(t); }
RS_COMPONENT(ExampleStageBar, "ExampleStageBar") { StageProgressBar::StageFields(t); }
RS_COMPONENT(StageExampleTreeProgressBar, "StageExampleTreeProgressBar") { StageProgressBar::StageFields(t); }
RS_COMPONENT(ExampleGOProgressBar, "ExampleGOProgressBar") { LineProgressBar::LineFields(t); }
RS_COMPONENT(ExampleGOLineProgressBar, "ExampleGOLineProgressBar") { LineProgressBar::LineFields(t); }
