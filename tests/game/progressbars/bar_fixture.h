// tests/game/progressbars/bar_fixture.h
// A harness with helpers for bars: an object with a filled image and a bar
// of the given class, and a stage row (point template, panel, three sprites).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/testing/harness.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "game/progressbars/example_bars.h"

namespace bars_test {

class BarTest : public ::testing::Test {
protected:
    BarTest() {
        rs::Input::Reset();
        h.engine().System<rs::InputSystem>();
    }
    ~BarTest() override { rs::Input::Reset(); }

    template <class Bar>
    Bar& LineBar(const char* name, ::SmoothType smooth = ::SmoothType::None, float duration = 0) {
        rs::GameObject& go = h.Create(name);
        rs::Image& image = go.AddComponent<rs::Image>();
        Bar& bar = go.AddComponent<Bar>();
        bar.progressBarImage = rs::Ref<rs::Image>(&image);
        bar.smoothType = smooth;
        bar.smoothDuration = duration;
        return bar;
    }

    // A stage bar whose points are spawned from an image template into a
    // panel; the points' sprites are next_, current_ and complete_.
    template <class Bar>
    Bar& StageBar(const char* name) {
        rs::GameObject& point = h.Create("PointTemplate");
        point.AddComponent<rs::Image>();
        point.SetActive(false);
        rs::GameObject& panel = h.Create("Panel");
        Bar& bar = h.Create(name).AddComponent<Bar>();
        bar.stagePointImageTemplate = rs::Ref<rs::GameObject>(&point);
        bar.stagePointsParentPanel = rs::Ref<rs::GameObject>(&panel);
        bar.nextStageSprite = next_;
        bar.currentStageSprite = current_;
        bar.completeStageSprite = complete_;
        return bar;
    }

    // "N", "C" or "D" (done) per point, in stage order.
    std::string Row(const StageProgressBar& bar) const {
        std::string row;
        for (const rs::Ref<rs::Image>& p : bar.points()) {
            const rs::Sprite* s = p->sprite.get();
            row += s == next_.get() ? 'N' : s == current_.get() ? 'C' : s == complete_.get() ? 'D' : '?';
        }
        return row;
    }

    rs::Harness h;
    std::shared_ptr<rs::Sprite> next_ = std::make_shared<rs::Sprite>();
    std::shared_ptr<rs::Sprite> current_ = std::make_shared<rs::Sprite>();
    std::shared_ptr<rs::Sprite> complete_ = std::make_shared<rs::Sprite>();
};

}  // namespace bars_test
