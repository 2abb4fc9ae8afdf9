// engine/ui/rect_transform.h
// Placement of a screen control: a rectangle laid out against its parent's
// rectangle (or the screen) by anchors, pivot, anchored position and size
// delta, all in the units of the canvas (screen pixels for screen controls,
// or the reference units of a scaled canvas; origin bottom-left, y up).
//
// How it relates to the object's Transform: the RectTransform places the
// Transform. Each time layout runs (a setter here, the object's enabling, a
// screen size change, a layout group) it writes the Transform's position so
// that the object's origin is its rectangle's pivot point:
//   - below another RectTransform: the local position, relative to the
//     parent's pivot (the parent's scale and rotation apply as usual);
//   - at the top of a screen hierarchy: the world position, in screen
//     pixels (z is kept).
// So transform().position() of a screen control is its pivot in screen
// pixels, as in common engines, and game code may also move the control by
// writing its Transform position: the RectTransform notices the move and
// takes it into anchoredPosition the next time it is read or laid out.
// A scene file's "position" on such an object is replaced by the layout
// when the object wakes.
//
// The top object of a world-space canvas (UICanvas with WorldSpace) is not
// placed: its Transform stays where the scene puts it, its size is its size
// delta, and its children are laid out inside it in its local units.
#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"

namespace rs {

// An axis-aligned rectangle: x, y of the bottom-left corner, width, height.
struct ScreenRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included.
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const ScreenRect&) const = default;
};

class RectTransform final : public Component {
public:
    // How the rectangle is placed (see the file comment).
    enum class Placement {
        Child,         // below another RectTransform: local position
        ScreenRoot,    // top of a screen hierarchy: against the screen, world position
        ScreenCanvas,  // a screen-space UICanvas at the top: covers the screen
        WorldCanvas,   // a world-space UICanvas at the top: not placed
    };

    // Anchors: fractions (0..1) of the parent's rectangle where the corners
    // of this one are tied. Equal anchors tie a point; apart, they stretch.
    const Vec2& anchorMin() const { return anchorMin_; }
    const Vec2& anchorMax() const { return anchorMax_; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    // The point of this rectangle (fractions of its size) that sits at the
    // anchored position, that rotation and scale turn about, and that the
    // Transform's position marks.
    const Vec2& pivot() const { return pivot_; }
    void SetPivot(Vec2 v);
    // Offset in canvas units of the pivot from the anchors' reference point
    // (the anchors' rectangle at the pivot's fractions).
    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 v);
    // Size minus the size of the anchors' rectangle; with equal anchors this
    // is the size itself.
    const Vec2& sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vec2 v);
    // Sets sizeDelta so that the rectangle gets this size.
    void SetSize(Vec2 size);

    // The rectangle's size in canvas units, before any scale.
    Vec2 size() const;
    // The rectangle in the object's own space, relative to the pivot.
    ScreenRect rect() const;
    // The four corners in world space (screen pixels for screen controls):
    // bottom-left, top-left, top-right, bottom-right. Scale and rotation of
    // the object and its parents apply.
    void GetWorldCorners(Vec3 (&corners)[4]) const;
    // The screen rectangle holding the world corners (x, y only).
    ScreenRect worldRect() const;

    Placement placement() const;
    // The RectTransform of the parent object, or null.
    RectTransform* parentRect() const;
    // Part of a world-space canvas (drawn in the 3D scene, never pressed).
    bool inWorldCanvas() const;
    // Screen pixels per unit of a screen-space canvas on this object (its
    // UICanvas's reference resolution); 1 for any other rectangle.
    float canvasScale() const;

    // Places this object's Transform now, then every RectTransform below it.
    void LayoutTree();

    void Awake() override;
    void OnEnable() override;

private:
    friend struct RectTransformFields;
    // Writes the Transform's position from the rectangle.
    void Apply();
    // Takes a move of the Transform made by someone else into
    // anchoredPosition.
    void SyncFromTransform() const;
    bool Placeable() const;
    Vec2 ParentSize(Placement p) const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    mutable Vec2 anchoredPosition_{0, 0};

    // The position last written to the Transform (local or world by
    // placement), to tell our writes from other people's moves.
    mutable bool applied_ = false;
    mutable Placement appliedAs_ = Placement::Child;
    mutable Vec3 written_{0, 0, 0};
};

}  // namespace rs
