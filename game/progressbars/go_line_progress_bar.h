// game/progressbars/go_line_progress_bar.h
// A line bar that belongs to one scene object and is driven by direct calls
// from its owner (a character's health bar). The finish runs the bar's own
// callback list; the log lines name the bar's scene object.
#pragma once

#include "game/progressbars/line_progress_bar.h"

class GOLineProgressBar : public LineProgressBar, public ObjectProgressBar {
public:
    rs::Event<>& OnProgressFinished() final { return onProgressFinished_; }
    void Initialize(float minValue, float maxValue, float currentValue) final {
        StartRange(minValue, maxValue, currentValue);
    }
    void UpdateCurrentProgress(float currentValue) final { BringIn(currentValue); }

protected:
    std::string BarName() const final;
    void RaiseFinish() final { onProgressFinished_.Invoke(); }

private:
    rs::Event<> onProgressFinished_;
};
