// game/progressbars/progress_bar.h
// What every progress bar shares: the settings (fill direction, visual
// behaviour, smoothing), the contract IProgressBar and the contract
// ObjectProgressBar of a bar driven by direct calls from its owner.
//
// Inside classes that implement IProgressBar the settings' type names are
// hidden by the properties of the same name; write ::VisualBehaviour there.
#pragma once

#include <string>

#include "engine/core/event.h"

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

class ObjectProgressBar {
public:
    virtual ~ObjectProgressBar() = default;

    // Run at the finish, before Finished is set.
    virtual rs::Event<>& OnProgressFinished() = 0;
    virtual void Initialize(float minValue, float maxValue, float currentValue) = 0;
    virtual void UpdateCurrentProgress(float currentValue) = 0;
};
