// game/progressbars/progress_bar.h
// What every progress bar shares: the settings (fill direction, visual
// behaviour, smoothing), the contract IProgressBar and the contract
// ObjectProgressBar of a bar driven by direct calls from its owner.
//
// Inside classes that implement IProgressBar the settings' type names are
// hidden by the properties of the same name; write ::VisualBehaviour there.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/reflect.h"

// The edge of the image at which MinValue sits: Original the left edge,
// Reverted the right one (an increasing Reverted bar fills leftwards).
enum class FillDirection : int { Original = 0, Reverted = 1 };

// Whether the fill shows the progress or its inverse.
enum class VisualBehaviour : int { SameAsActual = 0, InvertedRelativeToActual = 1 };

// How a new value is brought in: at once, with only the fill catching up,
// or with the value itself moving towards it step by step.
enum class SmoothType : int { None = 0, VisuallyOnly = 1, ActuallyAndVisually = 2 };

// The finish rule every bar shares. A range with MinValue above MaxValue is
// reported (on every check, as the designer must see it). The bar finishes
// once its progress reaches 1, or 0 when it decreases: then finishLine is
// logged with {0} standing for the bar's name, and the answer is true.
bool ReachesFinish(const std::string& barName, float minValue, float maxValue, float progress, bool decrease,
                   const char* finishLine);

// The range, value and finish state of the line and stage bars, and what
// both do with it.
struct BarRange {
    float minValue = 0;
    float maxValue = 0;
    float currentValue = 0;
    bool finished = false;
    bool decrease = false;

    // (currentValue - minValue) / (maxValue - minValue), not clamped.
    float Progress() const { return (currentValue - minValue) / (maxValue - minValue); }
    // A new range, not finished. A range that starts full counts down, as a
    // health bar does; nothing clears that again on a later start.
    void Start(float min, float max, float current);
    // The start's info line: the range, the direction and the two settings.
    void LogStart(const std::string& barName, VisualBehaviour visualBehaviour, FillDirection fillDirection) const;
    // Whether the finish comes now (never again once finished): ReachesFinish
    // with the line for the bar's direction. The caller announces it, then
    // sets `finished`.
    bool FinishDue(const std::string& barName, const char* increasingLine, const char* decreasingLine) const;

    // The state's hidden entries of a bar's field table, read-only.
    template <class T>
    static void Properties(rs::TypeBuilder<T>& t) {
        t.template property<float>("MinValue", [](const T& b) { return b.MinValue(); }, [](T&, float) {})
            .hidden()
            .template property<float>("MaxValue", [](const T& b) { return b.MaxValue(); }, [](T&, float) {})
            .hidden()
            .template property<float>("CurrentValue", [](const T& b) { return b.CurrentValue(); }, [](T&, float) {})
            .hidden()
            .template property<bool>("Finished", [](const T& b) { return b.Finished(); }, [](T&, bool) {})
            .hidden();
    }
};

class IProgressBar {
public:
    virtual ~IProgressBar() = default;

    virtual bool Finished() const = 0;
    virtual float MinValue() const = 0;
    virtual float MaxValue() const = 0;
    virtual float CurrentValue() const = 0;
    virtual ::VisualBehaviour VisualBehaviour() const = 0;
    virtual ::FillDirection FillDirection() const = 0;
    virtual ::SmoothType SmoothType() const = 0;
    virtual float SmoothDuration() const = 0;
    virtual bool Decrease() const = 0;

    // (CurrentValue - MinValue) / (MaxValue - MinValue), not clamped.
    virtual float CurrentProgress() const = 0;
    virtual void InitializeVisual() = 0;
    virtual void UpdateVisual() = 0;
    virtual void CheckProgress() = 0;
};

// The line and stage bars' common part: a component that keeps its range
// in a BarRange and answers the range's part of IProgressBar from it.
class RangedProgressBar : public rs::Component, public IProgressBar {
public:
    bool Finished() const final { return range_.finished; }
    float MinValue() const final { return range_.minValue; }
    float MaxValue() const final { return range_.maxValue; }
    float CurrentValue() const final { return range_.currentValue; }
    bool Decrease() const final { return range_.decrease; }
    float CurrentProgress() const final { return range_.Progress(); }

protected:
    // The name the initialisation and finish lines give the bar.
    virtual std::string BarName() const = 0;
    // Announces the finish (before Finished is set).
    virtual void RaiseFinish() = 0;
    // The finish check of both bars: when BarRange::FinishDue says the finish
    // comes now (with the bar's line for each direction), it is announced,
    // then Finished is set.
    void FinishIfDue(const char* increasingLine, const char* decreasingLine);

    BarRange range_;
};

class ObjectProgressBar {
public:
    virtual ~ObjectProgressBar() = default;

    // Run at the finish, before Finished is set.
    virtual rs::Event<>& OnProgressFinished() = 0;
    virtual void Initialize(float minValue, float maxValue, float currentValue) = 0;
    virtual void UpdateCurrentProgress(float currentValue) = 0;
};
