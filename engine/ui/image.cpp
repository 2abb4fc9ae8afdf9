// engine/ui/image.cpp
#include "engine/ui/image.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"

namespace rs {

// Works out which part of a rectangle an image covers and registers the image's settings by name.
// The free functions do the arithmetic on their arguments alone, while the Image methods pick
// those arguments from the component's fields. Aspect fitting and partial filling are separate
// steps that never call each other, so a caller wanting both must feed one result into the other.
// Rectangles start at their bottom-left corner, with y growing upward.
RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

void Image::SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }

ScreenRect FilledRect(const ScreenRect& full, float amount, Image::FillOrigin origin) {
    float f = Mathf::Clamp01(amount);
    ScreenRect r = full;
    switch (origin) {
        case Image::FillOrigin::Left:
            r.width = full.width * f;
            break;
        case Image::FillOrigin::Right:
            r.width = full.width * f;
            // The far edge stays put: x 10, width 200 and f 0.25 give width 50 and x 160.
            r.x = full.x + full.width - r.width;
            break;
        case Image::FillOrigin::Bottom:
            r.height = full.height * f;
            break;
        case Image::FillOrigin::Top:
            r.height = full.height * f;
            r.y = full.y + full.height - r.height;
            break;
    }
    return r;
}

ScreenRect PreserveAspectRect(const ScreenRect& full, float aspect) {
    // Returning early also keeps the divisions below from dividing by zero.
    if (aspect <= 0 || full.width <= 0 || full.height <= 0) return full;
    ScreenRect r = full;
    // Too wide for the aspect, so height limits: 200 by 100 at aspect 1 becomes 100 by 100, moved
    // right by 50.
    if (full.width / full.height > aspect) {
        r.width = full.height * aspect;
        r.x = full.x + (full.width - r.width) * 0.5f;
    } else {
        r.height = full.width / aspect;
        r.y = full.y + (full.height - r.height) * 0.5f;
    }
    return r;
}

ScreenRect Image::FilledRect(const ScreenRect& full) const {
    if (type != Type::Filled) return full;
    // An origin of the other axis counts as that axis' start or end, so a
    // vertical fill set to Right grows from the top.
    bool fromEnd = fillOrigin == FillOrigin::Right || fillOrigin == FillOrigin::Top;
    FillOrigin o = fillMethod == FillMethod::Horizontal ? (fromEnd ? FillOrigin::Right : FillOrigin::Left)
                                                        : (fromEnd ? FillOrigin::Top : FillOrigin::Bottom);
    // The rs:: is needed because the member of the same name hides the free function.
    return rs::FilledRect(full, fillAmount_, o);
}

ScreenRect Image::DrawnRect(const ScreenRect& full) const {
    if (!preserveAspect || !sprite) return full;
    return PreserveAspectRect(full, sprite->aspect());
}

RS_ENUM(Image::Type, "ImageType", {"Simple", 0}, {"Filled", 1});
RS_ENUM(Image::FillMethod, "FillMethod", {"Horizontal", 0}, {"Vertical", 1});
RS_ENUM(Image::FillOrigin, "FillOrigin", {"Left", 0}, {"Right", 1}, {"Bottom", 2}, {"Top", 3});

RS_COMPONENT(Image, "Image") {
    // fillAmount goes through its setter, so values written by name are clamped too.
    t.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("type", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .property<float>(
            "fillAmount", [](const Image& i) { return i.fillAmount(); },
            [](Image& i, float v) { i.SetFillAmount(v); })
        .field("preserveAspect", &Image::preserveAspect)
        .field("raycastTarget", &Image::raycastTarget);
}

}  // namespace rs
