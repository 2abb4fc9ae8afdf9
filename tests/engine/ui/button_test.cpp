// tests/engine/ui/button_test.cpp
// Clicks: by a press released over the button, by an input script's
// "click", and what does not click.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/reflect.h"
#include "engine/input/input_script.h"
#include "engine/input/input_system.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace rs;
using rs::test::UITest;

namespace rs::test {
// The target of a bound "onClick" call.
class ClickCounter : public Component {
public:
    int bumps = 0;
    void Bump() { ++bumps; }
};
}  // namespace rs::test

RS_COMPONENT(rs::test::ClickCounter, "TestClickCounter") {
    t.operation("Bump", &rs::test::ClickCounter::Bump);
}

namespace {

class ButtonTest : public UITest {
public:
    // ButtonStart (100,100)-(300,200) with an image and a label, and a
    // counter object its bound call bumps.
    ButtonTest() {
        Image& img = ImageControl("ButtonStart", nullptr, {100, 100}, {200, 100});
        button = &img.gameObject().AddComponent<Button>();
        Control("Label", &img.transform(), {0, 0}, {200, 100}).gameObject().AddComponent<Text>().text =
            "Start";
        button->onClick.Add([this] { ++clicks; });
        GameObject& target = h.Create("Counter");
        counter = &target.AddComponent<test::ClickCounter>();
        button->onClickCalls.Add(target, "Bump");
    }
    Button* button = nullptr;
    test::ClickCounter* counter = nullptr;
    int clicks = 0;
};

}  // namespace

TEST_F(ButtonTest, PressReleasedOverTheButtonClicksOnce) {
    Press({200, 150});
    EXPECT_EQ(clicks, 0);  // a press alone does not click
    Release({210, 160});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(counter->bumps, 1);
    h.Step(3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, WhatDoesNotClick) {
    struct Row {
        const char* name;
        Vec2 press, release;
        bool interactable;
    };
    const Row rows[] = {
        {"released off the button", {200, 150}, {400, 400}, true},
        {"pressed off the button, released on it", {400, 400}, {200, 150}, true},
        {"not interactable", {200, 150}, {200, 150}, false},
    };
    for (const Row& r : rows) {
        button->interactable = r.interactable;
        Press(r.press);
        Release(r.release);
        EXPECT_EQ(clicks, 0) << r.name;
        EXPECT_EQ(counter->bumps, 0) << r.name;
    }
}

TEST_F(ButtonTest, ScriptClickRunsCallbacksAndBoundCallOnce) {
    InputScript script = InputScript::Parse(
        nlohmann::json::parse(
            R"({"events": [{"t": 0.05, "click": "ButtonStart"}, {"t": 0.1, "click": "Nowhere"}]})"),
        "test.json");
    InputSystem& input = h.engine().System<InputSystem>();
    input.Play(script);
    h.StepSeconds(0.5f);
    EXPECT_TRUE(input.scriptDone());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(counter->bumps, 1);
    // The unknown name fails as an error of the script, clicking nothing.
    EXPECT_EQ(input.failures(), 1);
    EXPECT_EQ(ui_->ClickTarget("ButtonStart"), Vec2(200, 150));
    EXPECT_EQ(ui_->ClickTarget("Counter"), std::nullopt);  // not a control
    button->gameObject().SetActive(false);
    EXPECT_EQ(ui_->ClickTarget("ButtonStart"), std::nullopt);
}

TEST_F(ButtonTest, FailingCallbackIsOneErrorAndTheBoundCallStillRuns) {
    button->onClick.Add([] { throw std::runtime_error("broken handler"); });
    Press({200, 150});
    Release({200, 150});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(counter->bumps, 1);
    auto errors = h.log().Lines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("broken handler"), std::string::npos);
}
