// tests/engine/ui/ui_fixture.h
// A 540x960 screen, an engine with the UI system (and so the input system
// before it), and helpers that build controls in code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace rs::test {

class UITest : public ::testing::Test {
protected:
    UITest() {
        Screen::SetSize(540, 960);
        ui_ = &h.engine().System<UISystem>();
    }
    ~UITest() override { Screen::SetSize(540, 960); }

    // A control tied to the parent's (or the screen's) bottom-left corner,
    // its pivot at its own bottom-left, so `at` is its bottom-left corner.
    RectTransform& Control(const std::string& name, Transform* parent, Vec2 at, Vec2 size) {
        GameObject& g = h.Create(name, parent);
        RectTransform& r = g.AddComponent<RectTransform>();
        r.SetAnchors({0, 0}, {0, 0});
        r.SetPivot({0, 0});
        r.SetSizeDelta(size);
        r.SetAnchoredPosition(at);
        return r;
    }
    Image& ImageControl(const std::string& name, Transform* parent, Vec2 at, Vec2 size) {
        return Control(name, parent, at, size).gameObject().AddComponent<Image>();
    }

    // Queues pointer events for the next frame and steps it.
    void Press(Vec2 p) {
        Input::QueuePointer(0, true, p);
        h.Step();
    }
    void Release(Vec2 p) {
        Input::QueuePointer(0, false, p);
        h.Step();
    }

    Harness h;
    UISystem* ui_ = nullptr;
};

// Writes "Name.down" / "Name.up" for each pointer notification it hears.
class PointerProbe : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void OnPointerDown(const PointerEventData&) override { log->push_back(gameObject().name() + ".down"); }
    void OnPointerUp(const PointerEventData&) override { log->push_back(gameObject().name() + ".up"); }
};

}  // namespace rs::test
