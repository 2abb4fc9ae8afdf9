// engine/ui/image.h
// An image control: a sprite (or a plain rectangle of its colour when it has
// none) tinted by its colour, drawn in its RectTransform's rectangle. A
// filled image shows only the part given by its fill amount, growing from
// its fill origin. With preserveAspect the sprite keeps its width/height
// ratio, centred in the rectangle.
#pragma once

#include "engine/core/asset.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"

namespace rs {

class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical };
    // Horizontal fills grow from Left or Right, vertical ones from Bottom or
    // Top.
    enum class FillOrigin { Left, Right, Bottom, Top };

    AssetRef<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool preserveAspect = false;

    // 0..1: the part shown of a filled image. Kept in 0..1.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

    // The part of `full` a filled image covers (all of it for a simple one).
    ScreenRect FilledRect(const ScreenRect& full) const;
    // The rectangle the sprite is drawn in within `full`: `full` itself, or
    // with preserveAspect and a sprite of known size the largest centred
    // rectangle of the sprite's aspect ratio.
    ScreenRect DrawnRect(const ScreenRect& full) const;

private:
    float fillAmount_ = 1;
};

// The part of `full` covered by a fill of `amount` (clamped to 0..1)
// growing from `origin`: a Left fill of 0.25 is the left quarter, a Right
// fill of 0.25 the right quarter; Bottom and Top likewise on the height.
ScreenRect FilledRect(const ScreenRect& full, float amount, Image::FillOrigin origin);
// The largest rectangle of `aspect` (width / height) centred in `full`;
// `full` when aspect is not positive.
ScreenRect PreserveAspectRect(const ScreenRect& full, float aspect);

}  // namespace rs
