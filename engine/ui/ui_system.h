// engine/ui/ui_system.h
// The screen controls' part of the frame, and what drawing reads of them.
//
// In the frame's input phase (PreFrame, right after the input system, which
// it makes first if it does not exist yet) it re-lays out every control when
// the screen size changed, runs the layout groups, then routes the primary
// pointer's presses and releases of this frame, in order:
//   - a press goes to the topmost control under the pointer that takes
//     presses: an active, enabled Image or Text with raycastTarget, or a
//     Button that has no graphic on its object. Controls are drawn in
//     hierarchy order (a later sibling over an earlier one, a child over its
//     parent), and the last drawn one under the pointer is the topmost.
//     From that control the press climbs to the first object (itself or a
//     parent) that carries a component other than the passive control parts
//     (Transform, RectTransform, Image, Text, UICanvas, Slider, layout
//     groups): a Button, a game's touch area, ... Every active, enabled
//     component of that object hears OnPointerDown.
//   - the release goes to the object that received the press, even when the
//     pointer has moved off it (OnPointerUp on its components); if that
//     object has a Button and the release lands on it again, the button
//     clicks.
// Controls of world-space canvases are never pressed. The secondary mouse
// button does not press controls.
//
// After the frame's routines (AfterRoutines) the layout groups run again,
// so controls spawned during the frame are in place when it is drawn.
//
// It also installs the input scripts' click resolver: a "click" on a name
// presses the centre of that active screen control.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"

namespace rs {

class Graphic;
class Image;
class Text;
class HorizontalLayoutGroup;

// One drawn control. Screen controls: rect->GetWorldCorners() gives the
// corners in screen pixels (rect->worldRect() the axis-aligned bounds,
// rect->transform().eulerAngles().z the rotation in degrees about the
// pivot). World-space controls: the same corners are world positions.
struct UIDrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    Image* image = nullptr;  // Kind::Image
    Text* text = nullptr;    // Kind::Text
    RectTransform* rect = nullptr;
    bool worldSpace = false;
};

class UISystem : public EngineSystem {
public:
    UISystem();
    ~UISystem() override;
    const char* name() const override { return "ui"; }
    SystemOrder order() const override { return SystemOrder::UI; }
    void PreFrame() override;
    void AfterRoutines() override;
    void Shutdown() override;

    // Every active, enabled Image and Text in drawing order (hierarchy
    // order; later items draw over earlier ones), read from the engine's
    // enabled set of graphics rather than a walk of the scene, leaving out objects
    // destroyed during this frame and everything below them. `out` is cleared first and
    // reused, so a caller keeping it allocates nothing once it has grown.
    void CollectDrawList(std::vector<UIDrawItem>& out) const;

    // The topmost screen control taking presses at a screen point, or null.
    GameObject* Raycast(Vec2 screenPoint) const;
    // The object a press on `hit` goes to (see the file comment); null for
    // a null hit.
    static GameObject* PressReceiver(GameObject* hit);
    // The object holding the current press, or null.
    GameObject* pressedObject() const { return pressed_.get(); }

    // Centre in screen pixels of the active screen control of that name or
    // path, when it is on the screen.
    std::optional<Vec2> ClickTarget(const std::string& name) const;

    // Places every RectTransform again (after a screen size change).
    void LayoutAll();
    // Runs every enabled layout group.
    void RunLayoutGroups();

    void AddLayoutGroup(HorizontalLayoutGroup& group);
    void RemoveLayoutGroup(HorizontalLayoutGroup& group);

private:
    void Route(const Input::PointerEvent& e);

    Ref<GameObject> pressed_;
    bool pressing_ = false;
    int screenW_ = 0;
    int screenH_ = 0;
    std::vector<Ref<HorizontalLayoutGroup>> groups_;
};

}  // namespace rs
