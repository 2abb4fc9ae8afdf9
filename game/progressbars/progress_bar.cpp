// game/progressbars/progress_bar.cpp
#include "game/progressbars/progress_bar.h"

#include "engine/core/log.h"
#include "engine/core/text_format.h"

// Decides for the bars' CheckProgress methods whether the end is reached; a reversed range is only
// logged and still tested, and repeats are held back by the callers' finished_ flag.
bool ReachesFinish(const std::string& barName, float minValue, float maxValue, float progress, bool decrease,
                   const char* finishLine) {
    if (minValue > maxValue)
        rs::Log::Error(rs::Format("Progress bar {0} has MinValue {1} above MaxValue {2}: its range is reversed.",
                                  barName, minValue, maxValue));
    if (decrease ? progress > 0 : progress < 1) return false;
    rs::Log::Info(rs::Format(finishLine, barName));
    return true;
}
