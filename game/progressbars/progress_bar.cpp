// game/progressbars/progress_bar.cpp
#include "game/progressbars/progress_bar.h"

#include "engine/core/log.h"
#include "engine/core/text_format.h"

bool ReachesFinish(const std::string& barName, float minValue, float maxValue, float progress, bool decrease,
                   const char* finishLine) {
    if (minValue > maxValue)
        rs::Log::Error(rs::Format("Progress bar {0} has MinValue {1} above MaxValue {2}: its range is reversed.",
                                  barName, minValue, maxValue));
    if (decrease ? progress > 0 : progress < 1) return false;
    rs::Log::Debug(rs::Format(finishLine, barName));
    return true;
}

void BarRange::Start(float min, float max, float current) {
    finished = false;
    minValue = min;
    maxValue = max;
    currentValue = current;
    if (Progress() >= 1) decrease = true;
}

void BarRange::LogStart(const std::string& barName, VisualBehaviour visualBehaviour,
                        FillDirection fillDirection) const {
    rs::Log::Debug(rs::Format("Initialized {0} with Values (click for full details)", barName) +
                  rs::Format("\n MinValue = {0}, MaxValue = {1}, CurrentValue = {2}.", minValue, maxValue,
                             currentValue) +
                  rs::Format("\n Is this progress decreasing?={0}.", decrease) +
                  rs::Format("\n Visual behaviour == {0}", visualBehaviour) +
                  rs::Format("\n Fill direction == {0}", fillDirection));
}

bool BarRange::FinishDue(const std::string& barName, const char* increasingLine, const char* decreasingLine) const {
    if (finished) return false;
    return ReachesFinish(barName, minValue, maxValue, Progress(), decrease, decrease ? decreasingLine : increasingLine);
}

void RangedProgressBar::FinishIfDue(const char* increasingLine, const char* decreasingLine) {
    if (!range_.FinishDue(BarName(), increasingLine, decreasingLine)) return;
    RaiseFinish();
    range_.finished = true;
}
