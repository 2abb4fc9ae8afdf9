// game/progressbars/example_go_controller.h
// The object bar used as a health bar: starts at 100 of 0..100 (counting
// down); Z held lowers and C held raises the health by 50 a second, each
// change sent to the bar, then kept in 0..100. Logs when the bar finishes.
#pragma once

#include "engine/core/component.h"
#include "game/progressbars/example_bars.h"

class ExampleGOController : public rs::Component {
public:
    rs::Ref<ExampleGOProgressBar> exampleBar;
    float currHP = 0;

    void OnEnable() override;
    void Start() override;
    void Update() override;

    void Death();
};
